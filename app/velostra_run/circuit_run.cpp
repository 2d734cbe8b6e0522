// The run cadence, the trace, mouse events on device panels, and the scenario player.
#include "circuit_run.h"

#include "clock_speed.h"
#include "coverage.h"
#include "disassembler.h"
#include "glyph.h"
#include "hex_file.h"
#include "layout_snapshot.h"
#include "pic_emu.h"
#include "plugin_loader.h"
#include "propagation.h"
#include "vcd_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>

namespace velostra {

namespace {

constexpr const char* ErasedWordText = "3FFF";
constexpr const char* MoveIconPath = "icons/move.bmp";

Qt::MouseButton QtButton(TScenarioButton button)
{
    switch (button) {
    case TScenarioButton::Right:
        return Qt::RightButton;
    case TScenarioButton::Middle:
        return Qt::MiddleButton;
    case TScenarioButton::Left:
        break;
    }
    return Qt::LeftButton;
}

std::string Where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

int PinLevel(const CPicEmu& emu, int pin) { return ReadChipPin(emu, pin) ? 1 : 0; }

// Keeps an observer attached to the engine for a scope.
class TAttached {
public:
    TAttached(TSimulation& sim, TRunObserver& observer) : Sim(sim), Observer(observer)
    {
        Sim.AddObserver(&Observer);
    }
    ~TAttached() { Sim.RemoveObserver(&Observer); }
    TAttached(const TAttached&) = delete;
    TAttached& operator=(const TAttached&) = delete;

private:
    TSimulation& Sim;
    TRunObserver& Observer;
};

// Ends the run at the first step boundary where a pin reads a level. Pins change only where the
// engine reports them, so no step needs to be looked at.
class TPinWait : public TRunObserver {
public:
    TPinWait(TSimulation& sim, int pin, int value) : Sim(sim), Pin(pin), Value(value) {}
    void PinsChanged(long long, const CPicEmu& emu) override
    {
        if (!Reached && PinLevel(emu, Pin) == Value) {
            Reached = true;
            Sim.RequestStop();
        }
    }
    bool Reached = false;

private:
    TSimulation& Sim;
    int Pin = 0;
    int Value = 0;
};

// Counts a pin's rising edges with the steps they came at.
class TEdgeCounter : public TRunObserver {
public:
    TEdgeCounter(int pin, int level, long long firstStep)
        : Pin(pin), Level(level), FirstStep(firstStep)
    {
    }
    void PinsChanged(long long step, const CPicEmu& emu) override
    {
        const int level = PinLevel(emu, Pin);
        if (level == 1 && Level == 0) {
            if (Edges.Count == 0) {
                Edges.FirstStep = step - FirstStep;
            }
            Edges.LastStep = step - FirstStep;
            ++Edges.Count;
        }
        Level = level;
    }
    TCircuitRun::TEdges Edges;

private:
    int Pin = 0;
    int Level = 0;
    long long FirstStep = 0;
};

// "1000", "2.5", "999.875": at most three decimals, no trailing zeros.
std::string DecimalText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string result(text);
    result.erase(result.find_last_not_of('0') + 1);
    if (result.back() == '.') {
        result.pop_back();
    }
    return result;
}

} // namespace

std::string LoadCircuitParts(TRunInputs& inputs, const QString& runDir,
                             const std::function<void(const std::string&)>& warn, bool userPlugins)
{
    try {
        LoadPlugins(
            inputs.CreateFuncs, inputs.InfoFuncs,
            [&warn](const QString& line) {
                if (line.endsWith(QLatin1String(" not loaded"))) {
                    warn(line.toStdString());
                }
            },
            [](int, const QString&, const QImage&) {}, runDir, userPlugins);
        inputs.MoveIcon = LoadBitmapFile(QDir(runDir).filePath(MoveIconPath));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::unique_ptr<QWidget> MakeLayoutParent()
{
    auto parent = std::make_unique<QWidget>();
    parent->setAttribute(Qt::WA_DontShowOnScreen);
    SetWindowLook(*parent);
    parent->resize(DefaultLayoutGroupWidthPx, DefaultLayoutGroupHeightPx);
    // Shown, so the panels' children count as visible for hit tests, as on screen.
    parent->show();
    return parent;
}

std::unique_ptr<TSimulation> MakeSimulation(const TRunInputs& inputs, QWidget* parent,
                                            TLayoutLoadReport* report)
{
    auto sim = std::make_unique<TSimulation>(parent);
    sim->Emu->SetModel(inputs.Model);
    sim->Emu->SetConfigWord(inputs.ConfigWord);
    sim->LoadProgram(inputs.ProgramWords);
    if (inputs.HasLayout) {
        sim->SetPlugins(inputs.CreateFuncs, inputs.InfoFuncs);
        sim->MoveIconHeight = inputs.MoveIcon.height();
        const TLayoutLoadReport loaded = sim->LoadLayoutText(inputs.LayoutText);
        if (report != nullptr) {
            *report = loaded;
        }
    }
    return sim;
}

std::string ProgramAddressText(int pc)
{
    int digits = 3;
    while (digits < 8 && (static_cast<unsigned>(pc) >> (4 * digits)) != 0) {
        ++digits;
    }
    return HexText(pc, digits);
}

std::vector<std::string> TraceTexts(const std::vector<std::string>& programWords)
{
    const std::string erased = std::string(ErasedWordText) + " " + Disassemble(ErasedWordText);
    std::vector<std::string> texts(CPicEmu::ProgramSize + 1, erased);
    const std::size_t loaded = std::min(programWords.size(), texts.size() - 1);
    for (std::size_t address = 0; address < loaded; ++address) {
        texts[address] = programWords[address] + " " + Disassemble(programWords[address]);
    }
    return texts;
}

TTraceObserver::TTraceObserver(std::ostream& out, std::vector<std::string> texts)
    : Out(out), Texts(std::move(texts))
{
}

void TTraceObserver::BeforeStep(long long step, const CPicEmu& emu)
{
    static_cast<void>(step);
    const int pc = emu.GetPC();
    const bool loaded = pc >= 0 && pc < CPicEmu::ProgramSize;
    Out << ProgramAddressText(pc) << ' '
        << (loaded ? Texts[static_cast<std::size_t>(pc)] : Texts.back()) << '\n';
}

void TWaveformObserver::Sample(long long step, const CPicEmu& emu)
{
    Vcd.Sample((step - FirstStep) * StepNs, emu);
}

void TWaveformObserver::PinsChanged(long long step, const CPicEmu& emu) { Sample(step, emu); }

void TWaveformObserver::StepExecuted(long long step, const CPicEmu& emu) { Sample(step, emu); }

void TWaveformObserver::BatchEnded(long long step, const CPicEmu& emu) { Sample(step, emu); }

TCircuitRun::TCircuitRun(TSimulation& sim, int clockSpeed) : Sim(sim)
{
    const TClockSpeed& speed = ClockSpeeds[static_cast<std::size_t>(clockSpeed)];
    Sim.SetClockFactor(speed.ClockFactor);
    // The silicon model's watchdog and EEPROM write times are real time at this clock.
    Sim.Emu->SetClockHz(static_cast<long long>(speed.ClockFactor * 4.0e6));
    StepNs = speed.StepNs;
    FirstStep = Sim.StepCount();
}

TCircuitRun::~TCircuitRun()
{
    if (Trace) {
        Sim.RemoveObserver(Trace.get());
    }
    if (Waveform) {
        Sim.RemoveObserver(Waveform.get());
    }
    if (Coverage) {
        Sim.RemoveObserver(Coverage.get());
    }
}

void TCircuitRun::TraceTo(std::ostream& out, std::vector<std::string> texts)
{
    Trace = std::make_unique<TTraceObserver>(out, std::move(texts));
    Sim.AddObserver(Trace.get());
}

void TCircuitRun::RecordTo(TVcdWriter& vcd)
{
    Waveform = std::make_unique<TWaveformObserver>(vcd, StepNs, FirstStep);
    Sim.AddObserver(Waveform.get());
    Sample();
}

void TCircuitRun::CountCoverage(TExecutionCounts& counts)
{
    Coverage = std::make_unique<TCoverageObserver>(counts);
    Sim.AddObserver(Coverage.get());
}

bool TCircuitRun::Advance(long long count, int untilAddress)
{
    return Sim.Advance(count, untilAddress);
}

bool TCircuitRun::RunUntilPin(int pin, int value, long long count)
{
    if (PinLevel(*Sim.Emu, pin) == value) {
        return true;
    }
    TPinWait wait(Sim, pin, value);
    const TAttached attached(Sim, wait);
    Sim.Advance(count, -1);
    return wait.Reached;
}

TCircuitRun::TEdges TCircuitRun::CountRisingEdges(int pin, long long count)
{
    TEdgeCounter counter(pin, PinLevel(*Sim.Emu, pin), FirstStep);
    const TAttached attached(Sim, counter);
    Sim.Advance(count, -1);
    return counter.Edges;
}

void TCircuitRun::Poke(int pin, int value)
{
    Sim.Poke(pin, value);
    Sample();
}

void TCircuitRun::Mouse(int device, int x, int y, TScenarioButton button, bool press)
{
    QWidget* panel = Sim.Devices()[static_cast<std::size_t>(device)]->Panel;
    QWidget* target = panel->childAt(x, y);
    if (target == nullptr) {
        target = panel;
    }
    const QPointF local = target->mapFrom(panel, QPointF(x, y));
    const QPointF global = target->mapToGlobal(local);
    const Qt::MouseButton qtButton = QtButton(button);
    QMouseEvent event(press ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, local, global,
                      qtButton, press ? Qt::MouseButtons(qtButton) : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

void TCircuitRun::Reset()
{
    Sim.ResetChip();
    Sim.UpdateDevices();
    Sample();
}

void TCircuitRun::Sample()
{
    if (Waveform) {
        Waveform->Sample(Sim.StepCount(), *Sim.Emu);
    }
}

namespace {

std::string AtText(const TCircuitRun& run)
{
    return " at " + MillisecondsText(run.TimeNs()) + " (step " + std::to_string(run.Steps()) + ")";
}

// "expected RB0=1 at 5.0004 ms (step 12501), got 0", or "" when the check holds.
std::string Check(const TCircuitRun& run, const TScenarioStep& step)
{
    const CPicEmu& emu = *run.Sim.Emu;
    std::string name;
    int actual = 0;
    std::string expectedText;
    std::string actualText;
    switch (step.Action) {
    case TScenarioAction::ExpectPin:
        name = PinText(step.Pin);
        actual = ReadChipPin(emu, step.Pin) ? 1 : 0;
        expectedText = std::to_string(step.Value);
        actualText = std::to_string(actual);
        break;
    case TScenarioAction::ExpectRegister:
    case TScenarioAction::ExpectEeprom:
        switch (step.Register) {
        case TScenarioRegister::File:
            name = step.Symbol.empty() ? "register " + HexText(step.Address, 2) : step.Symbol;
            actual = emu.GetFileRegister(step.Address);
            break;
        case TScenarioRegister::W:
            name = "W";
            actual = emu.GetW();
            break;
        case TScenarioRegister::Pc:
            name = "PC";
            actual = emu.GetPC();
            break;
        case TScenarioRegister::Eeprom:
            name = "EEPROM " + HexText(step.Address, 2);
            actual = emu.GetEepromByte(step.Address);
            break;
        }
        if (step.Register == TScenarioRegister::Pc) {
            expectedText = ProgramAddressText(step.Value);
            actualText = ProgramAddressText(actual);
        } else {
            expectedText = HexText(step.Value, 2);
            actualText = HexText(actual, 2);
        }
        break;
    default:
        return "";
    }
    if (actual == step.Value) {
        return "";
    }
    return "expected " + name + "=" + expectedText + AtText(run) + ", got " + actualText;
}

} // namespace

TScenarioOutcome PlayScenario(TCircuitRun& run, const TScenario& scenario, const std::string& file,
                              const TSnapshotFunc& snapshot)
{
    TScenarioOutcome outcome;
    const auto fail = [&](const TScenarioStep& step, const std::string& message) {
        outcome.Passed = false;
        outcome.Failure = Where(file, step.Line) + message;
    };
    // "within 2 ms (5000 steps)": the steps run since `start`.
    const auto within = [&run](long long start) {
        return " within " + MillisecondsText((run.Steps() - start) * run.StepTimeNs()) + " (" +
               std::to_string(run.Steps() - start) + " steps)";
    };
    for (const TScenarioStep& step : scenario.Steps) {
        switch (step.Action) {
        case TScenarioAction::Run:
            run.Advance(DurationSteps(step.Duration, run.StepTimeNs()), -1);
            break;
        case TScenarioAction::RunUntil: {
            const long long timeout = DurationSteps(step.Duration, run.StepTimeNs());
            const long long start = run.Steps();
            if (!run.Advance(timeout, step.Address)) {
                const std::string label = step.Symbol.empty() ? "" : " (" + step.Symbol + ")";
                fail(step, "expected PC=" + ProgramAddressText(step.Address) + label +
                               within(start) + ", not reached" + AtText(run) + ", PC " +
                               ProgramAddressText(run.Sim.Emu->GetPC()));
                return outcome;
            }
            break;
        }
        case TScenarioAction::WaitPin: {
            const long long start = run.Steps();
            if (!run.RunUntilPin(step.Pin, step.Value,
                                 DurationSteps(step.Duration, run.StepTimeNs()))) {
                fail(step, "expected " + PinText(step.Pin) + "=" + std::to_string(step.Value) +
                               within(start) + ", still " + std::to_string(1 - step.Value) +
                               AtText(run));
                return outcome;
            }
            break;
        }
        case TScenarioAction::ExpectFrequency: {
            const long long over = DurationSteps(step.Duration, run.StepTimeNs());
            const TCircuitRun::TEdges edges = run.CountRisingEdges(step.Pin, over);
            const std::string expected = "expected " + PinText(step.Pin) + " at " +
                                         DecimalText(step.Hz) + " Hz within " +
                                         DecimalText(step.TolerancePercent) + "% over " +
                                         MillisecondsText(over * run.StepTimeNs());
            const std::string counted =
                std::to_string(edges.Count) + (edges.Count == 1 ? " rising edge" : " rising edges");
            if (edges.Count < 2) {
                fail(step,
                     expected + ", measured " + counted + AtText(run) + ": a frequency needs two");
                return outcome;
            }
            // The mean over whole periods: from the first rising edge to the last.
            const double hz =
                static_cast<double>(edges.Count - 1) * 1e9 /
                static_cast<double>((edges.LastStep - edges.FirstStep) * run.StepTimeNs());
            if (std::abs(hz - step.Hz) > step.Hz * step.TolerancePercent / 100 * (1 + 1e-12)) {
                fail(step, expected + ", measured " + DecimalText(hz) + " Hz from " + counted +
                               AtText(run));
                return outcome;
            }
            break;
        }
        case TScenarioAction::Click:
            run.Mouse(step.Device, step.X, step.Y, step.Button, true);
            run.Mouse(step.Device, step.X, step.Y, step.Button, false);
            run.Sample();
            break;
        case TScenarioAction::Press:
        case TScenarioAction::Release:
            run.Mouse(step.Device, step.X, step.Y, step.Button,
                      step.Action == TScenarioAction::Press);
            run.Sample();
            break;
        case TScenarioAction::Poke:
            run.Poke(step.Pin, step.Value);
            break;
        case TScenarioAction::ExpectPin:
        case TScenarioAction::ExpectRegister:
        case TScenarioAction::ExpectEeprom: {
            const std::string failure = Check(run, step);
            if (!failure.empty()) {
                fail(step, failure);
                return outcome;
            }
            break;
        }
        case TScenarioAction::Reset:
            run.Reset();
            break;
        case TScenarioAction::Snapshot: {
            const std::string error = snapshot(ScenarioRelativePath(file, step.Path));
            if (!error.empty()) {
                outcome.Passed = false;
                outcome.WriteError = Where(file, step.Line) + error;
                return outcome;
            }
            break;
        }
        }
    }
    return outcome;
}

std::string MissingFolderError(const std::string& path, const std::string& what)
{
    return MissingFolderError(path, what, path);
}

std::string MissingFolderError(const std::string& path, const std::string& what,
                               const std::string& shownPath)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty() || std::filesystem::is_directory(folder, error)) {
        return "";
    }
    return "cannot write " + what + " '" + shownPath + "': folder '" +
           std::filesystem::path(shownPath).parent_path().string() + "' does not exist";
}

std::string ScenarioRelativePath(const std::string& scenarioFile, const std::string& path)
{
    const std::filesystem::path written(path);
    if (written.is_absolute()) {
        return path;
    }
    return (std::filesystem::path(scenarioFile).parent_path() / written).string();
}

std::string CheckScenarioAgainstCircuit(const TScenario& scenario, const std::string& file,
                                        const TSimulation* sim)
{
    for (const TScenarioStep& step : scenario.Steps) {
        const std::string action = ScenarioActionName(step.Action);
        const bool namesDevice = step.Action == TScenarioAction::Click ||
                                 step.Action == TScenarioAction::Press ||
                                 step.Action == TScenarioAction::Release;
        if ((namesDevice || step.Action == TScenarioAction::Snapshot) && sim == nullptr) {
            return Where(file, step.Line) + action + " needs a circuit: run with --layout";
        }
        if (step.Action == TScenarioAction::Snapshot) {
            const std::string error =
                MissingFolderError(ScenarioRelativePath(file, step.Path), "snapshot", step.Path);
            if (!error.empty()) {
                return Where(file, step.Line) + error;
            }
        }
        if (!namesDevice) {
            continue;
        }
        const auto count = static_cast<int>(sim->Devices().size());
        if (step.Device >= count) {
            return Where(file, step.Line) + action + " names device " +
                   std::to_string(step.Device) + ", but the layout has " +
                   (count == 0
                        ? std::string("no devices")
                        : std::to_string(count) +
                              (count == 1 ? " device (0)"
                                          : " devices (0-" + std::to_string(count - 1) + ")"));
        }
        const TPlugin& device = *sim->Devices()[static_cast<std::size_t>(step.Device)];
        if (device.Panel == nullptr) {
            return Where(file, step.Line) + action + " names device " +
                   std::to_string(step.Device) + ", which has no panel to click";
        }
        if (step.X >= device.Width || step.Y >= device.Height) {
            return Where(file, step.Line) + action + " at (" + std::to_string(step.X) + ", " +
                   std::to_string(step.Y) + ") is outside device " + std::to_string(step.Device) +
                   "'s panel of " + std::to_string(device.Width) + " x " +
                   std::to_string(device.Height) + " pixels";
        }
    }
    return "";
}

} // namespace velostra
