// velostra-run's argument parsing, set-up of the chip and its circuit, the run and its reports.
#include "headless_run.h"

#include "circuit_run.h"
#include "clock_speed.h"
#include "hex_file.h"
#include "junit_report.h"
#include "layout_snapshot.h"
#include "pic_emu.h"
#include "pic_pins.h"
#include "pic_registers.h"
#include "safe_file.h"
#include "scenario.h"
#include "simulation.h"
#include "vcd_writer.h"
#include "velostra_version.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QBuffer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace velostra {

namespace {

constexpr int MaxUntilAddress = 0xFFFF;
// A scenario is a page or two of text.
constexpr std::size_t MaxScenarioFileBytes = 1024 * 1024;

bool ParseDecimal(std::string_view text, long long& value)
{
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= 0;
}

bool ParseHexAddress(std::string_view text, int& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size() && value >= 0 &&
           value <= MaxUntilAddress;
}

// "K:PIN=V", e.g. "120:RB0=1".
bool ParsePoke(std::string_view text, PinPoke& poke)
{
    const auto colon = text.find(':');
    const auto equals = text.find('=');
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        return false;
    }
    if (!ParseDecimal(text.substr(0, colon), poke.BeforeStep)) {
        return false;
    }
    const std::string_view pin = text.substr(colon + 1, equals - colon - 1);
    const std::string_view value = text.substr(equals + 1);
    if (value != "0" && value != "1") {
        return false;
    }
    poke.Value = value == "1" ? 1 : 0;
    const int index = ChipPinIndex(pin);
    if (index < 0) {
        return false;
    }
    poke.PortB = !IsPortAPin(index);
    poke.Bit = PortBitOf(index);
    return true;
}

// The message for an option whose value is missing or wrong.
struct TOptionMessage {
    const char* Option;
    const char* Message;
};
constexpr TOptionMessage OptionMessages[] = {
    {"--steps", "--steps needs a whole number of steps"},
    {"--until", "--until needs a hex program address"},
    {"--poke", "--poke needs K:PIN=V, e.g. 10:RB0=1"},
    {"--layout", "--layout needs a layout file"},
    {"--clock", "--clock needs one of 10, 4, 0.4, 0.04, 0.004, 0.0004 (MHz)"},
    {"--scenario", "--scenario needs a scenario file"},
    {"--vcd", "--vcd needs a file name"},
    {"--snapshot", "--snapshot needs a file name"},
    {"--junit", "--junit needs a file name"},
};

std::string OptionMessage(std::string_view option)
{
    for (const auto& entry : OptionMessages) {
        if (option == entry.Option) {
            return entry.Message;
        }
    }
    return "bad value for " + std::string(option);
}

void WriteSummary(std::ostream& out, const CPicEmu& emu, long long stepsExecuted)
{
    out << "PC " << ProgramAddressText(emu.GetPC()) << "  W " << HexText(emu.GetW(), 2)
        << "  STATUS " << HexText(emu.GetFileRegister(Reg::Status), 2) << '\n'
        << "PORTA " << HexText(emu.GetPortA(), 2) << "  TRISA " << HexText(emu.GetTrisA(), 2)
        << "  PORTB " << HexText(emu.GetPortB(), 2) << "  TRISB " << HexText(emu.GetTrisB(), 2)
        << '\n'
        << "Steps " << stepsExecuted << "  Instructions " << emu.GetInstructionCount() << '\n';
}

void WriteJson(std::ostream& out, const CPicEmu& emu)
{
    nlohmann::ordered_json report;
    report["pc"] = emu.GetPC();
    report["w"] = int{emu.GetW()};
    report["instructions"] = emu.GetInstructionCount();
    auto& regs = report["regs"] = nlohmann::ordered_json::array();
    for (int i = 0; i < CPicEmu::RegisterFileSize; ++i) {
        regs.push_back(int{emu.GetFileRegister(i)});
    }
    auto& eeprom = report["eeprom"] = nlohmann::ordered_json::array();
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        eeprom.push_back(int{emu.GetEepromByte(i)});
    }
    report["porta"] = int{emu.GetPortA()};
    report["portb"] = int{emu.GetPortB()};
    report["trisa"] = int{emu.GetTrisA()};
    report["trisb"] = int{emu.GetTrisB()};
    out << report.dump() << '\n';
}

// Encodes the layout as it is now and writes it; returns an error sentence or "".
std::string WriteSnapshot(const TSimulation& sim, const QImage& moveIcon, const std::string& path)
{
    const QImage image =
        LayoutSnapshot(QSize(DefaultLayoutImageWidthPx, DefaultLayoutImageHeightPx), sim.Devices(),
                       sim.Containers(), sim.Joins(), sim.ImageOffset, moveIcon);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return "cannot encode the snapshot for '" + path + "'";
    }
    return WriteFileAtomically(path, std::string_view(png.constData(), png.size()));
}

// Qt's own notes (a missing XDG_RUNTIME_DIR, font fallbacks) would mix with the runner's
// messages on stderr; only its critical errors pass.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).stem().string();
}

// One invocation once its arguments are parsed: what it read, the Qt application and off-screen
// layout parent a circuit needs, and the simulation. Members are destroyed in reverse order, the
// simulation (and its devices) before their parent and the application.
struct TRunSession {
    TRunSession(const RunOptions& options, std::ostream& out, std::ostream& err, const char* argv0)
        : Options(options), Out(out), Err(err), QtArgv0(argv0)
    {
    }

    const RunOptions& Options;
    std::ostream& Out;
    std::ostream& Err;
    std::vector<TScenario> Scenarios;
    TRunInputs Inputs;
    int QtArgc = 1;
    std::string QtArgv0;
    std::array<char*, 2> QtArgv{};
    std::unique_ptr<QApplication> Application;
    std::unique_ptr<QWidget> LayoutParent;
    std::unique_ptr<TSimulation> Sim;
    std::optional<TVcdWriter> Vcd;
};

std::string VersionText() { return std::string("velostra-run ") + VelostraVersion; }

// Every file written needs its folder: found out before anything runs.
bool CheckOutputFolders(TRunSession& session)
{
    const RunOptions& options = session.Options;
    for (const auto& [path, what] : {std::pair{&options.VcdPath, "the waveform"},
                                     std::pair{&options.SnapshotPath, "the snapshot"},
                                     std::pair{&options.JunitPath, "the JUnit report"}}) {
        const std::string missing = path->empty() ? "" : MissingFolderError(*path, what);
        if (!missing.empty()) {
            session.Err << "velostra-run: " << missing << '\n';
            return false;
        }
    }
    return true;
}

bool ReadScenarios(TRunSession& session)
{
    for (const std::string& path : session.Options.ScenarioPaths) {
        std::string text;
        const FileReadResult read = ReadRegularFile(path, MaxScenarioFileBytes, text);
        if (read.Status != FileReadStatus::Ok) {
            session.Err << "velostra-run: " << read.Error << '\n';
            return false;
        }
        TScenario scenario;
        TScenarioError error;
        if (!ReadScenario(text, scenario, error)) {
            session.Err << path << ':' << error.Line << ": " << error.Message << '\n';
            return false;
        }
        if (scenario.Name.empty()) {
            scenario.Name = BaseName(path);
        }
        session.Scenarios.push_back(std::move(scenario));
    }
    return true;
}

bool ReadProgram(TRunSession& session)
{
    std::vector<std::string> hexLines;
    std::vector<std::string> idWords;
    try {
        const HexLoadResult load =
            ReadHexProgram(session.Options.HexPath, hexLines, session.Inputs.ProgramWords, idWords);
        if (load.Status != HexLoadStatus::Ok) {
            session.Err << load.Message << '\n';
            const std::string detail = HexErrorDetailText(session.Options.HexPath, load);
            if (!detail.empty()) {
                session.Err << detail << '\n';
            }
            return false;
        }
    } catch (const std::exception& e) {
        session.Err << e.what() << '\n';
        return false;
    }
    return true;
}

// A circuit needs Qt's widgets, off screen when there is no display to show them on, the
// plug-ins beside the executable and the layout file's text.
bool SetUpCircuit(TRunSession& session)
{
    const RunOptions& options = session.Options;
    if (options.LayoutPath.empty()) {
        return true;
    }
    TRunInputs& inputs = session.Inputs;
    const FileReadResult read =
        ReadRegularFile(options.LayoutPath, MaxLayoutFileBytes, inputs.LayoutText);
    if (read.Status != FileReadStatus::Ok) {
        session.Err << "velostra-run: " << read.Error << '\n';
        return false;
    }
    inputs.HasLayout = true;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    if (QCoreApplication::instance() == nullptr) {
        qInstallMessageHandler(QuietQtMessages);
        session.QtArgv = {session.QtArgv0.data(), nullptr};
        session.Application = std::make_unique<QApplication>(session.QtArgc, session.QtArgv.data());
    }
    std::ostream& err = session.Err;
    const std::string loadError = LoadCircuitParts(
        inputs, QCoreApplication::applicationDirPath(),
        [&err](const std::string& line) { err << "velostra-run: " << line << '\n'; });
    if (!loadError.empty()) {
        err << "velostra-run: " << loadError << '\n';
        return false;
    }
    session.LayoutParent = MakeLayoutParent();
    return true;
}

// The circuit as the first run loads it: a missing plug-in, a damaged layout or a scenario step
// the circuit cannot take stops everything before anything runs.
bool CheckCircuit(TRunSession& session)
{
    TLayoutLoadReport report;
    session.Sim = MakeSimulation(session.Inputs, session.LayoutParent.get(), &report);
    const RunOptions& options = session.Options;
    if (session.Inputs.HasLayout) {
        const std::vector<std::string> messages = LayoutLoadMessages(report);
        for (const std::string& message : messages) {
            if (message == "Missing Plugin") {
                for (const std::string& id : report.MissingIds) {
                    session.Err << options.LayoutPath << ": " << message << ' ' << id << '\n';
                }
                continue;
            }
            session.Err << options.LayoutPath << ": " << message << '\n';
        }
        if (!messages.empty()) {
            return false;
        }
    }
    for (std::size_t i = 0; i < session.Scenarios.size(); ++i) {
        const std::string problem =
            CheckScenarioAgainstCircuit(session.Scenarios[i], options.ScenarioPaths[i],
                                        session.Inputs.HasLayout ? session.Sim.get() : nullptr);
        if (!problem.empty()) {
            session.Err << problem << '\n';
            return false;
        }
    }
    return true;
}

std::string SnapshotNow(const TRunSession& session, const std::string& path)
{
    return WriteSnapshot(*session.Sim, session.Inputs.MoveIcon, path);
}

void StartRecording(TRunSession& session, TCircuitRun& run)
{
    if (!session.Options.VcdPath.empty()) {
        session.Vcd.emplace(session.Options.VcdPath, VersionText());
        run.RecordTo(*session.Vcd);
    }
}

// Writes the waveform and the final snapshot; false, with the message given, when one fails.
bool FinishFiles(TRunSession& session, const TCircuitRun& run)
{
    std::string error;
    if (session.Vcd) {
        session.Vcd->Finish(run.TimeNs());
        error = session.Vcd->Commit();
    }
    if (error.empty() && !session.Options.SnapshotPath.empty()) {
        error = SnapshotNow(session, session.Options.SnapshotPath);
    }
    if (!error.empty()) {
        session.Err << "velostra-run: " << error << '\n';
        return false;
    }
    return true;
}

// --steps, --until and --poke, then the chip's state.
int RunSteps(TRunSession& session)
{
    const RunOptions& options = session.Options;
    TCircuitRun run(*session.Sim, options.ClockSpeed >= 0 ? options.ClockSpeed : DefaultClockSpeed);
    if (options.Trace) {
        run.TraceTo(options.Json ? session.Err : session.Out,
                    TraceTexts(session.Inputs.ProgramWords));
    }
    StartRecording(session, run);
    std::vector<PinPoke> pokes = options.Pokes;
    std::stable_sort(pokes.begin(), pokes.end(), [](const PinPoke& a, const PinPoke& b) {
        return a.BeforeStep < b.BeforeStep;
    });
    bool stopped = false;
    for (const PinPoke& poke : pokes) {
        if (poke.BeforeStep >= options.Steps) {
            break;
        }
        stopped = run.Advance(poke.BeforeStep - run.Steps(), options.UntilAddress);
        if (stopped) {
            break;
        }
        run.Poke(ChipPinOf(poke.PortB, poke.Bit), poke.Value);
    }
    if (!stopped) {
        run.Advance(options.Steps - run.Steps(), options.UntilAddress);
    }
    if (!FinishFiles(session, run)) {
        return RunExitFailure;
    }
    if (options.Json) {
        WriteJson(session.Out, *session.Sim->Emu);
    } else {
        WriteSummary(session.Out, *session.Sim->Emu, run.Steps());
    }
    return RunExitOk;
}

// Each scenario on a fresh chip and circuit, a result line each, then the JUnit report.
int RunScenarios(TRunSession& session)
{
    const RunOptions& options = session.Options;
    std::vector<TScenarioResult> results;
    for (std::size_t i = 0; i < session.Scenarios.size(); ++i) {
        const TScenario& scenario = session.Scenarios[i];
        const std::string& file = options.ScenarioPaths[i];
        if (i > 0) {
            session.Sim.reset();
            session.Sim = MakeSimulation(session.Inputs, session.LayoutParent.get(), nullptr);
        }
        const int clock = options.ClockSpeed >= 0    ? options.ClockSpeed
                          : scenario.ClockSpeed >= 0 ? scenario.ClockSpeed
                                                     : DefaultClockSpeed;
        TCircuitRun run(*session.Sim, clock);
        if (options.Trace) {
            run.TraceTo(session.Out, TraceTexts(session.Inputs.ProgramWords));
        }
        StartRecording(session, run);
        const auto started = std::chrono::steady_clock::now();
        const TScenarioOutcome outcome =
            PlayScenario(run, scenario, file, [&session](const std::string& path) {
                return SnapshotNow(session, path);
            });
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!outcome.WriteError.empty()) {
            session.Err << outcome.WriteError << '\n';
            return RunExitFailure;
        }
        if (!FinishFiles(session, run)) {
            return RunExitFailure;
        }
        if (outcome.Passed) {
            session.Out << "PASS " << scenario.Name << " (" << run.Steps() << " steps, "
                        << MillisecondsText(run.TimeNs()) << ")\n";
        } else {
            session.Err << outcome.Failure << '\n';
            session.Out << "FAIL " << scenario.Name << '\n';
        }
        results.push_back(TScenarioResult{scenario.Name, file, outcome.Passed, outcome.Failure,
                                          seconds, run.Steps()});
    }
    if (!options.JunitPath.empty()) {
        const QByteArray xml = JUnitReportXml("velostra-run", results);
        const std::string error =
            WriteFileAtomically(options.JunitPath, std::string_view(xml.constData(), xml.size()));
        if (!error.empty()) {
            session.Err << "velostra-run: " << error << '\n';
            return RunExitFailure;
        }
    }
    const bool allPassed = std::all_of(results.begin(), results.end(),
                                       [](const TScenarioResult& result) { return result.Passed; });
    return allPassed ? RunExitOk : RunExitCheckFailed;
}

} // namespace

bool ParseRunArguments(const std::vector<std::string>& args, RunOptions& options,
                       std::string& error)
{
    options = RunOptions{};
    CLI::App app("velostra-run");
    app.set_help_flag();
    app.allow_extras();
    std::vector<std::string> files;
    std::string steps;
    std::string until;
    std::vector<std::string> pokes;
    std::string clock;
    app.add_option("program", files);
    app.add_flag("-h,--help", options.Help);
    app.add_flag("--trace", options.Trace);
    app.add_flag("--json", options.Json);
    app.add_flag("--version", options.Version);
    CLI::Option* stepsOption = app.add_option("--steps", steps);
    CLI::Option* untilOption = app.add_option("--until", until);
    app.add_option("--poke", pokes)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--layout", options.LayoutPath);
    CLI::Option* clockOption = app.add_option("--clock", clock);
    app.add_option("--scenario", options.ScenarioPaths)
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--vcd", options.VcdPath);
    app.add_option("--snapshot", options.SnapshotPath);
    app.add_option("--junit", options.JunitPath);

    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::Error& e) {
        // A missing value: CLI11 names the option before a colon.
        const std::string text = e.what();
        error = OptionMessage(std::string_view(text).substr(0, text.find(':')));
        return false;
    }
    if (!app.remaining().empty()) {
        error = "unknown option " + app.remaining().front();
        return false;
    }
    // CLI11 takes "-1" for a value; as before, whatever starts with '-' is an option.
    const auto dashed = std::find_if(files.begin(), files.end(), [](const std::string& file) {
        return file.size() > 1 && file[0] == '-';
    });
    if (dashed != files.end()) {
        error = "unknown option " + *dashed;
        return false;
    }
    if (files.size() > 1) {
        error = "only one program file may be given";
        return false;
    }
    if (!files.empty()) {
        options.HexPath = files.front();
    }
    if (stepsOption->count() > 0 && !ParseDecimal(steps, options.Steps)) {
        error = OptionMessage("--steps");
        return false;
    }
    if (untilOption->count() > 0 && !ParseHexAddress(until, options.UntilAddress)) {
        error = OptionMessage("--until");
        return false;
    }
    for (const std::string& text : pokes) {
        PinPoke poke;
        if (!ParsePoke(text, poke)) {
            error = OptionMessage("--poke");
            return false;
        }
        options.Pokes.push_back(poke);
    }
    if (clockOption->count() > 0) {
        options.ClockSpeed = ClockSpeedIndex(clock);
        if (options.ClockSpeed < 0) {
            error = OptionMessage("--clock");
            return false;
        }
    }
    for (const auto& [given, option] :
         {std::pair{&options.LayoutPath, "--layout"}, std::pair{&options.VcdPath, "--vcd"},
          std::pair{&options.SnapshotPath, "--snapshot"},
          std::pair{&options.JunitPath, "--junit"}}) {
        if (app.count(option) > 0 && given->empty()) {
            error = OptionMessage(option);
            return false;
        }
    }
    if (std::any_of(options.ScenarioPaths.begin(), options.ScenarioPaths.end(),
                    [](const std::string& path) { return path.empty(); })) {
        error = OptionMessage("--scenario");
        return false;
    }
    if (options.Help || options.Version) {
        return true;
    }
    if (options.HexPath.empty()) {
        error = "no program file given";
        return false;
    }
    if (!options.SnapshotPath.empty() && options.LayoutPath.empty()) {
        error = "--snapshot needs --layout: a snapshot shows the layout's devices";
        return false;
    }
    const bool scenario = !options.ScenarioPaths.empty();
    if (!options.JunitPath.empty() && !scenario) {
        error = "--junit needs --scenario: the report holds one testcase per scenario";
        return false;
    }
    if (scenario &&
        (stepsOption->count() > 0 || untilOption->count() > 0 || !pokes.empty() || options.Json)) {
        error = "--steps, --until, --poke and --json do not go with --scenario: the scenario "
                "says what runs";
        return false;
    }
    if (options.ScenarioPaths.size() > 1 &&
        (!options.VcdPath.empty() || !options.SnapshotPath.empty())) {
        error = "--vcd and --snapshot record one scenario: give one --scenario with them";
        return false;
    }
    return true;
}

int RunHeadless(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const char* argv0)
{
    RunOptions options;
    std::string error;
    if (!ParseRunArguments(args, options, error)) {
        err << "velostra-run: " << error << '\n' << RunUsageText;
        return RunExitFailure;
    }
    if (options.Help) {
        out << RunUsageText;
        return RunExitOk;
    }
    if (options.Version) {
        out << "velostra-run " << VelostraVersion << '\n';
        return RunExitOk;
    }
    TRunSession session(options, out, err, argv0);
    if (!CheckOutputFolders(session) || !ReadScenarios(session) || !ReadProgram(session) ||
        !SetUpCircuit(session) || !CheckCircuit(session)) {
        return RunExitFailure;
    }
    return session.Scenarios.empty() ? RunSteps(session) : RunScenarios(session);
}

} // namespace velostra
