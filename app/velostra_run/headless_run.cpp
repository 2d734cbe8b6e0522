// velostra-run's argument parsing, set-up of the chip and its circuit, the run and its reports.
#include "headless_run.h"

#include "circuit_run.h"
#include "clock_speed.h"
#include "hex_file.h"
#include "junit_report.h"
#include "layout_snapshot.h"
#include "pic_emu.h"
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

constexpr int StatusAddress = 0x03;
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
    if (pin.size() != 3 || std::toupper(static_cast<unsigned char>(pin[0])) != 'R') {
        return false;
    }
    const char port = static_cast<char>(std::toupper(static_cast<unsigned char>(pin[1])));
    const int bit = pin[2] - '0';
    if (port == 'A' && bit >= 0 && bit <= 4) {
        poke.PortB = false;
    } else if (port == 'B' && bit >= 0 && bit <= 7) {
        poke.PortB = true;
    } else {
        return false;
    }
    poke.Bit = bit;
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
        << "  STATUS " << HexText(emu.GetFileRegister(StatusAddress), 2) << '\n'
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
        LayoutSnapshot(QSize(DefaultLayoutImageWidthPx, DefaultLayoutImageHeightPx), sim.Devices,
                       sim.Containers, sim.Joins, sim.ImageOffset, moveIcon);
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

    // Every file written needs its folder: found out before anything runs.
    for (const auto& [path, what] : {std::pair{&options.VcdPath, "the waveform"},
                                     std::pair{&options.SnapshotPath, "the snapshot"},
                                     std::pair{&options.JunitPath, "the JUnit report"}}) {
        if (!path->empty()) {
            const std::string missing = MissingFolderError(*path, what);
            if (!missing.empty()) {
                err << "velostra-run: " << missing << '\n';
                return RunExitFailure;
            }
        }
    }

    std::vector<TScenario> scenarios;
    for (const std::string& path : options.ScenarioPaths) {
        std::string text;
        const FileReadResult read = ReadRegularFile(path, MaxScenarioFileBytes, text);
        if (read.Status != FileReadStatus::Ok) {
            err << "velostra-run: " << read.Error << '\n';
            return RunExitFailure;
        }
        TScenario scenario;
        TScenarioError scenarioError;
        if (!ReadScenario(text, scenario, scenarioError)) {
            err << path << ':' << scenarioError.Line << ": " << scenarioError.Message << '\n';
            return RunExitFailure;
        }
        if (scenario.Name.empty()) {
            scenario.Name = BaseName(path);
        }
        scenarios.push_back(std::move(scenario));
    }

    TRunInputs inputs;
    std::vector<std::string> hexLines;
    std::vector<std::string> idWords;
    try {
        const HexLoadResult load =
            ReadHexProgram(options.HexPath, hexLines, inputs.ProgramWords, idWords);
        if (load.Status != HexLoadStatus::Ok) {
            err << load.Message << '\n';
            return RunExitFailure;
        }
    } catch (const std::exception& e) {
        err << e.what() << '\n';
        return RunExitFailure;
    }

    // A circuit needs Qt's widgets: off screen when there is no display to show them on.
    std::unique_ptr<QApplication> application;
    int qtArgc = 1;
    std::string qtArgv0 = argv0;
    char* qtArgv[] = {qtArgv0.data(), nullptr};
    std::unique_ptr<QWidget> layoutParent;
    if (!options.LayoutPath.empty()) {
        const FileReadResult read =
            ReadRegularFile(options.LayoutPath, MaxLayoutFileBytes, inputs.LayoutText);
        if (read.Status != FileReadStatus::Ok) {
            err << "velostra-run: " << read.Error << '\n';
            return RunExitFailure;
        }
        inputs.HasLayout = true;
        if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
            std::getenv("QT_QPA_PLATFORM") == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
        if (QCoreApplication::instance() == nullptr) {
            qInstallMessageHandler(QuietQtMessages);
            application = std::make_unique<QApplication>(qtArgc, qtArgv);
        }
        const std::string loadError = LoadCircuitParts(
            inputs, QCoreApplication::applicationDirPath(),
            [&err](const std::string& line) { err << "velostra-run: " << line << '\n'; });
        if (!loadError.empty()) {
            err << "velostra-run: " << loadError << '\n';
            return RunExitFailure;
        }
        layoutParent = MakeLayoutParent();
    }

    // The circuit as the first run loads it: its faults stop everything before anything runs.
    TLayoutLoadReport report;
    std::unique_ptr<TSimulation> sim = MakeSimulation(inputs, layoutParent.get(), &report);
    if (inputs.HasLayout) {
        const std::vector<std::string> messages = LayoutLoadMessages(report);
        std::size_t missing = 0;
        for (const std::string& message : messages) {
            err << options.LayoutPath << ": " << message;
            if (message == "Missing Plugin" && missing < report.MissingIds.size()) {
                err << ' ' << report.MissingIds[missing++];
            }
            err << '\n';
        }
        if (!messages.empty()) {
            return RunExitFailure;
        }
    }
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const std::string problem = CheckScenarioAgainstCircuit(
            scenarios[i], options.ScenarioPaths[i], inputs.HasLayout ? sim.get() : nullptr);
        if (!problem.empty()) {
            err << problem << '\n';
            return RunExitFailure;
        }
    }

    std::optional<TVcdWriter> vcd;
    const auto snapshot = [&](const std::string& path) {
        return WriteSnapshot(*sim, inputs.MoveIcon, path);
    };
    const auto finishFiles = [&](const TCircuitRun& run) {
        if (vcd) {
            vcd->Finish(run.TimeNs());
            const std::string written = WriteFileAtomically(options.VcdPath, vcd->Text());
            if (!written.empty()) {
                err << "velostra-run: " << written << '\n';
                return false;
            }
        }
        if (!options.SnapshotPath.empty()) {
            const std::string written = snapshot(options.SnapshotPath);
            if (!written.empty()) {
                err << "velostra-run: " << written << '\n';
                return false;
            }
        }
        return true;
    };
    const std::string version = std::string("velostra-run ") + VelostraVersion;

    if (scenarios.empty()) {
        TCircuitRun run(*sim, options.ClockSpeed >= 0 ? options.ClockSpeed : DefaultClockSpeed);
        if (options.Trace) {
            run.TraceTo(options.Json ? err : out, TraceTexts(inputs.ProgramWords));
        }
        if (!options.VcdPath.empty()) {
            vcd.emplace(version);
            run.RecordTo(*vcd, &inputs.ProgramWords);
        }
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
            run.Poke(poke.PortB ? poke.Bit + 5 : poke.Bit, poke.Value);
        }
        if (!stopped) {
            run.Advance(options.Steps - run.Steps(), options.UntilAddress);
        }
        if (!finishFiles(run)) {
            return RunExitFailure;
        }
        if (options.Json) {
            WriteJson(out, *sim->Emu);
        } else {
            WriteSummary(out, *sim->Emu, run.Steps());
        }
        return RunExitOk;
    }

    std::vector<TScenarioResult> results;
    for (std::size_t i = 0; i < scenarios.size(); ++i) {
        const TScenario& scenario = scenarios[i];
        const std::string& file = options.ScenarioPaths[i];
        if (i > 0) {
            sim.reset();
            sim = MakeSimulation(inputs, layoutParent.get(), nullptr);
        }
        const int clock = options.ClockSpeed >= 0    ? options.ClockSpeed
                          : scenario.ClockSpeed >= 0 ? scenario.ClockSpeed
                                                     : DefaultClockSpeed;
        TCircuitRun run(*sim, clock);
        if (options.Trace) {
            run.TraceTo(out, TraceTexts(inputs.ProgramWords));
        }
        if (!options.VcdPath.empty()) {
            vcd.emplace(version);
            run.RecordTo(*vcd, &inputs.ProgramWords);
        }
        const auto started = std::chrono::steady_clock::now();
        const TScenarioOutcome outcome = PlayScenario(run, scenario, file, snapshot);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!outcome.WriteError.empty()) {
            err << outcome.WriteError << '\n';
            return RunExitFailure;
        }
        if (!finishFiles(run)) {
            return RunExitFailure;
        }
        if (outcome.Passed) {
            out << "PASS " << scenario.Name << " (" << run.Steps() << " steps, "
                << MillisecondsText(run.TimeNs()) << ")\n";
        } else {
            err << outcome.Failure << '\n';
            out << "FAIL " << scenario.Name << '\n';
        }
        results.push_back(TScenarioResult{scenario.Name, file, outcome.Passed, outcome.Failure,
                                          seconds, run.Steps()});
    }
    if (!options.JunitPath.empty()) {
        const QByteArray xml = JUnitReportXml("velostra-run", results);
        const std::string written =
            WriteFileAtomically(options.JunitPath, std::string_view(xml.constData(), xml.size()));
        if (!written.empty()) {
            err << "velostra-run: " << written << '\n';
            return RunExitFailure;
        }
    }
    const bool allPassed = std::all_of(results.begin(), results.end(),
                                       [](const TScenarioResult& result) { return result.Passed; });
    return allPassed ? RunExitOk : RunExitCheckFailed;
}

} // namespace velostra
