// velostra-run's argument parsing, set-up of the chip and its circuit, the run and its reports.
#include "headless_run.h"

#include "assembler.h"
#include "circuit_run.h"
#include "clock_speed.h"
#include "coverage.h"
#include "hex_file.h"
#include "junit_report.h"
#include "layout_snapshot.h"
#include "pic_emu.h"
#include "pic_model_scan.h"
#include "pic_pins.h"
#include "pic_registers.h"
#include "program_source.h"
#include "safe_file.h"
#include "scenario.h"
#include "scenario_jobs.h"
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
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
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

// A name gpasm could have given a label: letters, digits, '_', '.' and '?', not starting with a
// digit.
bool MayBeLabel(std::string_view text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text[0])) == 0 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.' ||
                      c == '?';
           });
}

// "K/N" with 1 <= K <= N.
bool ParseShard(std::string_view text, int& index, int& count)
{
    const auto slash = text.find('/');
    long long k = 0;
    long long n = 0;
    if (slash == std::string_view::npos || !ParseDecimal(text.substr(0, slash), k) ||
        !ParseDecimal(text.substr(slash + 1), n) || k < 1 || n < 1 || k > n || n > 1'000'000) {
        return false;
    }
    index = static_cast<int>(k);
    count = static_cast<int>(n);
    return true;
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
    {"--symbols", "--symbols needs the program's .cod file"},
    {"--coverage", "--coverage needs a file name"},
    {"--jobs", "--jobs needs a whole number of worker processes from 1 to 256"},
    {"--shard", "--shard needs K/N, the K-th of N shares (1 <= K <= N), e.g. 2/4"},
    {"--worker-result", "--worker-result needs a file name"},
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
    if (emu.GetModel() == TChipModel::Silicon) {
        report["cycles"] = emu.GetCycleCount();
    }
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
    // The scenario files this run plays (folders expanded, the shard's share), and how many the
    // whole list holds: with more than one, each writes its own waveform and snapshot.
    std::vector<std::string> ScenarioFiles;
    std::size_t ListedScenarios = 0;
    std::vector<TScenario> Scenarios;
    TAssembleResult Assembled; // an assembly source's HEX and .cod, in their private folder
    std::string ProgramPath;   // the HEX file read
    TProgramSymbols Symbols;
    int UntilAddress = -1;
    std::optional<TExecutionCounts> Counts; // with --coverage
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
                                     std::pair{&options.JunitPath, "the JUnit report"},
                                     std::pair{&options.CoveragePath, "the coverage report"}}) {
        const std::string missing = path->empty() ? "" : MissingFolderError(*path, what);
        if (!missing.empty()) {
            session.Err << "velostra-run: " << missing << '\n';
            return false;
        }
    }
    return true;
}

// Expands scenario folders, takes the shard's share, and refuses per-scenario file names that
// two scenarios would share.
bool ListScenarios(TRunSession& session)
{
    const RunOptions& options = session.Options;
    std::vector<std::string> files;
    std::string error;
    if (!ExpandScenarioPaths(options.ScenarioPaths, files, error)) {
        session.Err << "velostra-run: " << error << '\n';
        return false;
    }
    session.ListedScenarios = files.size();
    if (files.size() > 1) {
        for (const auto& [path, option] : {std::pair{&options.VcdPath, "--vcd"},
                                           std::pair{&options.SnapshotPath, "--snapshot"}}) {
            const std::string clash = path->empty() ? "" : PerScenarioClash(option, *path, files);
            if (!clash.empty()) {
                session.Err << "velostra-run: " << clash << '\n';
                return false;
            }
        }
    }
    session.ScenarioFiles =
        options.ShardCount > 0 ? ShardOf(files, options.ShardIndex, options.ShardCount) : files;
    return true;
}

// An output file of the run: with several scenarios listed, each writes its own.
std::string OutputPathFor(const TRunSession& session, const std::string& path,
                          const std::string& scenarioFile)
{
    if (path.empty() || scenarioFile.empty() || session.ListedScenarios <= 1) {
        return path;
    }
    return PerScenarioPath(path, scenarioFile);
}

bool ReadScenarios(TRunSession& session)
{
    for (const std::string& path : session.ScenarioFiles) {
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

// An assembly source goes through gpasm first; its errors are reported as "file:line: message".
bool Assemble(TRunSession& session)
{
    const std::string& source = session.Options.HexPath;
    session.Assembled = AssembleWithGpasm(source);
    if (!session.Assembled.Ok) {
        const std::string folder = std::filesystem::path(source).parent_path().string();
        for (const std::string& message : AssemblerMessagesFor(session.Assembled, folder)) {
            session.Err << message << '\n';
        }
        session.Err << "velostra-run: " << session.Assembled.Error << '\n';
        return false;
    }
    session.ProgramPath = session.Assembled.HexPath;
    return true;
}

bool ReadProgram(TRunSession& session)
{
    session.ProgramPath = session.Options.HexPath;
    if (IsAssemblySource(session.Options.HexPath) && !Assemble(session)) {
        return false;
    }
    std::vector<std::string> hexLines;
    std::vector<std::string> idWords;
    try {
        const HexLoadResult load =
            ReadHexProgram(session.ProgramPath, hexLines, session.Inputs.ProgramWords, idWords);
        if (load.Status != HexLoadStatus::Ok) {
            session.Err << load.Message << '\n';
            const std::string detail = HexErrorDetailText(session.ProgramPath, load);
            if (!detail.empty()) {
                session.Err << detail << '\n';
            }
            return false;
        }
    } catch (const std::exception& e) {
        session.Err << e.what() << '\n';
        return false;
    }
    session.Inputs.ConfigWord = ConfigWordFromIdWords(idWords);
    session.Inputs.Model =
        session.Options.Model >= 0 ? static_cast<TChipModel>(session.Options.Model) : TChipModel::Simple;
    return true;
}

// Once, on standard error: what the program uses that the simple model leaves out, when a run
// uses the simple model.
void NoteSimpleModelGaps(TRunSession& session)
{
    bool simple = session.Inputs.Model == TChipModel::Simple;
    if (session.Options.Model < 0 && !session.Scenarios.empty()) {
        simple = std::any_of(session.Scenarios.begin(), session.Scenarios.end(),
                             [](const TScenario& scenario) { return scenario.Model < 1; });
    }
    const TSimpleModelGaps gaps = ScanSimpleModelGaps(session.Inputs.ProgramWords);
    if (simple && gaps.Any()) {
        session.Err << "note: " << gaps.Note << '\n';
    }
}

// The program's symbols: from gpasm's own .cod for a source, the named .cod, or the one beside
// the HEX file. What needs them (a label for --until, symbols in a scenario, coverage) fails
// here, before anything runs, when there are none; otherwise a missing .cod goes unmentioned.
bool ReadSymbols(TRunSession& session)
{
    const RunOptions& options = session.Options;
    const std::vector<std::string>& words = session.Inputs.ProgramWords;
    std::string error;
    if (session.Assembled.Ok) {
        if (!ReadNamedSymbols(session.Assembled.CodPath, options.HexPath, words, session.Symbols,
                              error)) {
            session.Err << "velostra-run: " << error << '\n';
            return false;
        }
        session.Symbols.SourceFolder = session.Assembled.SourceFolder;
    } else if (!options.SymbolsPath.empty()) {
        if (!ReadNamedSymbols(options.SymbolsPath, options.HexPath, words, session.Symbols,
                              error)) {
            session.Err << "velostra-run: " << error << '\n';
            return false;
        }
    } else {
        session.Symbols = SymbolsBeside(options.HexPath, words);
    }
    const TCodFile* cod = session.Symbols.Cod ? &*session.Symbols.Cod : nullptr;
    if (!options.CoveragePath.empty() && cod == nullptr) {
        session.Err << "velostra-run: --coverage needs the program's line table: "
                    << session.Symbols.Missing << '\n';
        return false;
    }
    for (std::size_t i = 0; i < session.Scenarios.size(); ++i) {
        TScenarioError scenarioError;
        if (!ResolveScenarioSymbols(session.Scenarios[i], cod, session.Symbols.Missing,
                                    scenarioError)) {
            session.Err << session.ScenarioFiles[i] << ':' << scenarioError.Line << ": "
                        << scenarioError.Message << '\n';
            return false;
        }
    }
    session.UntilAddress = options.UntilAddress;
    if (!options.UntilLabel.empty()) {
        const TUntilTarget until = ResolveUntil(options.UntilText, options.UntilAddress,
                                                options.UntilLabel, session.Symbols);
        if (!until.Error.empty()) {
            session.Err << "velostra-run: " << until.Error << '\n';
            return false;
        }
        session.UntilAddress = until.Address;
    }
    if (!options.CoveragePath.empty()) {
        session.Counts.emplace();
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
    // A worker's process that started it has said this already.
    const bool worker = !options.WorkerResultPath.empty();
    const std::string loadError = LoadCircuitParts(
        inputs, QCoreApplication::applicationDirPath(),
        [&err, worker](const std::string& line) {
            if (!worker) {
                err << "velostra-run: " << line << '\n';
            }
        },
        !options.NoUserPlugins);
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
            CheckScenarioAgainstCircuit(session.Scenarios[i], session.ScenarioFiles[i],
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

// Attaches the waveform dump (of `scenarioFile`, "" for a run without scenarios) and the
// coverage count to a run.
void StartRecording(TRunSession& session, TCircuitRun& run, const std::string& scenarioFile)
{
    if (!session.Options.VcdPath.empty()) {
        session.Vcd.emplace(OutputPathFor(session, session.Options.VcdPath, scenarioFile),
                            VersionText());
        run.RecordTo(*session.Vcd);
    }
    if (session.Counts) {
        run.CountCoverage(*session.Counts);
    }
}

// Writes the waveform and the final snapshot; false, with the message given, when one fails.
bool FinishFiles(TRunSession& session, const TCircuitRun& run, const std::string& scenarioFile)
{
    std::string error;
    if (session.Vcd) {
        session.Vcd->Finish(run.TimeNs());
        error = session.Vcd->Commit();
        session.Vcd.reset();
    }
    if (error.empty() && !session.Options.SnapshotPath.empty()) {
        error = SnapshotNow(session,
                            OutputPathFor(session, session.Options.SnapshotPath, scenarioFile));
    }
    if (!error.empty()) {
        session.Err << "velostra-run: " << error << '\n';
        return false;
    }
    return true;
}

// The lcov tracefile and its summary line, on stderr so that stdout keeps only the run's report.
bool WriteCoverage(TRunSession& session)
{
    if (!session.Counts || !session.Options.WorkerResultPath.empty()) {
        return true;
    }
    const std::vector<TCoveredFile> files =
        CoveredLines(*session.Symbols.Cod, session.Symbols.SourceFolder, *session.Counts);
    const std::string error = WriteFileAtomically(session.Options.CoveragePath, LcovText(files));
    if (!error.empty()) {
        session.Err << "velostra-run: " << error << '\n';
        return false;
    }
    session.Err << CoverageSummaryText(files) << '\n';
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
    StartRecording(session, run, "");
    std::vector<PinPoke> pokes = options.Pokes;
    std::stable_sort(pokes.begin(), pokes.end(), [](const PinPoke& a, const PinPoke& b) {
        return a.BeforeStep < b.BeforeStep;
    });
    bool stopped = false;
    for (const PinPoke& poke : pokes) {
        if (poke.BeforeStep >= options.Steps) {
            break;
        }
        stopped = run.Advance(poke.BeforeStep - run.Steps(), session.UntilAddress);
        if (stopped) {
            break;
        }
        run.Poke(ChipPinOf(poke.PortB, poke.Bit), poke.Value);
    }
    if (!stopped) {
        run.Advance(options.Steps - run.Steps(), session.UntilAddress);
    }
    if (!FinishFiles(session, run, "") || !WriteCoverage(session)) {
        return RunExitFailure;
    }
    if (options.Json) {
        WriteJson(session.Out, *session.Sim->Emu);
    } else {
        WriteSummary(session.Out, *session.Sim->Emu, run.Steps());
    }
    return RunExitOk;
}

// The result line of a scenario on stdout, its failure on stderr.
void ReportResult(TRunSession& session, const TScenarioResult& result, long long timeNs)
{
    if (result.Passed) {
        session.Out << "PASS " << result.Name << " (" << result.Steps << " steps, "
                    << MillisecondsText(timeNs) << ")\n";
    } else {
        session.Err << result.Failure << '\n';
        session.Out << "FAIL " << result.Name << '\n';
    }
}

// After every scenario: the JUnit report (or a worker's report) and the coverage.
int FinishScenarios(TRunSession& session, const std::vector<TScenarioResult>& results)
{
    const RunOptions& options = session.Options;
    if (!options.WorkerResultPath.empty()) {
        const std::string error = WriteFileAtomically(
            options.WorkerResultPath,
            WorkerReportJson(results, session.Counts ? &*session.Counts : nullptr));
        if (!error.empty()) {
            session.Err << "velostra-run: " << error << '\n';
            return RunExitFailure;
        }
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
    if (!WriteCoverage(session)) {
        return RunExitFailure;
    }
    const bool allPassed = std::all_of(results.begin(), results.end(),
                                       [](const TScenarioResult& result) { return result.Passed; });
    return allPassed ? RunExitOk : RunExitCheckFailed;
}

// Each scenario on a fresh chip and circuit, a result line each, then the JUnit report.
int RunScenarios(TRunSession& session)
{
    const RunOptions& options = session.Options;
    std::vector<TScenarioResult> results;
    for (std::size_t i = 0; i < session.Scenarios.size(); ++i) {
        const TScenario& scenario = session.Scenarios[i];
        const std::string& file = session.ScenarioFiles[i];
        // A scenario's model: applies unless --model chose one for all.
        const TChipModel model = options.Model >= 0     ? static_cast<TChipModel>(options.Model)
                                 : scenario.Model >= 0 ? static_cast<TChipModel>(scenario.Model)
                                                       : TChipModel::Simple;
        if (i > 0 || model != session.Inputs.Model) {
            session.Inputs.Model = model;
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
        StartRecording(session, run, file);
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
        if (!FinishFiles(session, run, file)) {
            return RunExitFailure;
        }
        results.push_back(TScenarioResult{scenario.Name, file, outcome.Passed, outcome.Failure,
                                          seconds, run.Steps()});
        ReportResult(session, results.back(), run.TimeNs());
    }
    return FinishScenarios(session, results);
}

// The arguments a worker runs one scenario with: the same program (the assembled HEX and its
// .cod for a source), circuit, clock and outputs, its report into `resultPath`.
std::vector<std::string> WorkerArguments(const TRunSession& session, const std::string& file,
                                         const std::string& resultPath)
{
    const RunOptions& options = session.Options;
    std::vector<std::string> args = {session.ProgramPath};
    if (session.Symbols.Cod) {
        args.insert(args.end(), {"--symbols", session.Symbols.CodPath});
    }
    if (!options.LayoutPath.empty()) {
        args.insert(args.end(), {"--layout", options.LayoutPath});
    }
    if (options.ClockSpeed >= 0) {
        args.insert(args.end(),
                    {"--clock", ClockSpeeds[static_cast<std::size_t>(options.ClockSpeed)].MHzText});
    }
    args.insert(args.end(), {"--scenario", file});
    for (const auto& [path, option] :
         {std::pair{&options.VcdPath, "--vcd"}, std::pair{&options.SnapshotPath, "--snapshot"}}) {
        if (!path->empty()) {
            args.insert(args.end(), {option, OutputPathFor(session, *path, file)});
        }
    }
    if (!options.CoveragePath.empty()) {
        args.insert(args.end(), {"--coverage", options.CoveragePath});
    }
    if (options.Trace) {
        args.emplace_back("--trace");
    }
    if (options.NoUserPlugins) {
        args.emplace_back("--no-user-plugins");
    }
    if (options.Model >= 0) {
        args.insert(args.end(), {"--model", options.Model == static_cast<int>(TChipModel::Silicon)
                                                ? "silicon"
                                                : "simple"});
    }
    args.insert(args.end(), {"--worker-result", resultPath});
    return args;
}

// A worker's report is a few hundred bytes, and at most a line per program address.
constexpr std::size_t MaxWorkerReportBytes = 16 * 1024 * 1024;

std::string FileText(const std::string& path)
{
    std::string text;
    ReadRegularFile(path, MaxWorkerReportBytes, text);
    return text;
}

// Passes a worker's output on as it is, however long (a trace can be long).
void CopyFile(const std::string& path, std::ostream& out)
{
    std::ifstream in(path, std::ios::binary);
    if (in && in.peek() != std::ifstream::traits_type::eof()) {
        out << in.rdbuf();
    }
}

// The scenarios in worker processes, each a velostra-run of one scenario; their output is
// passed on in file order, as a serial run prints it, and their results make one report.
int RunScenarioWorkers(TRunSession& session)
{
    std::string error;
    const std::unique_ptr<TTempFolder> folder = TTempFolder::Create(error);
    const std::string program = OwnExecutable();
    if (!folder || program.empty()) {
        session.Err << "velostra-run: cannot start workers: "
                    << (folder ? "the program's own path is unknown" : error) << '\n';
        return RunExitFailure;
    }
    std::vector<TWorkerJob> jobs;
    std::vector<std::string> reports;
    for (std::size_t i = 0; i < session.ScenarioFiles.size(); ++i) {
        const std::string base = folder->Path() + "/" + std::to_string(i);
        reports.push_back(base + ".json");
        jobs.push_back(
            TWorkerJob{WorkerArguments(session, session.ScenarioFiles[i], reports.back()),
                       base + ".out", base + ".err"});
    }
    std::vector<TScenarioResult> results;
    int status = RunExitOk;
    RunWorkers(program, jobs, session.Options.Jobs, [&](std::size_t i, const TWorkerEnd& end) {
        CopyFile(jobs[i].ErrPath, session.Err);
        CopyFile(jobs[i].OutPath, session.Out);
        const std::string& file = session.ScenarioFiles[i];
        std::string problem = end.Error;
        if (problem.empty() && end.Signal != 0) {
            problem = "the worker running '" + file + "' was ended by signal " +
                      std::to_string(end.Signal) + " (" + ::strsignal(end.Signal) + ")";
        }
        if (problem.empty() && end.ExitCode == RunExitFailure) {
            status = RunExitFailure; // it said why
            return false;
        }
        TWorkerReport report;
        if (problem.empty() && !ReadWorkerReport(FileText(reports[i]), report, problem)) {
            problem += " ('" + file + "')";
        }
        if (!problem.empty()) {
            session.Err << "velostra-run: " << problem << '\n';
            status = RunExitFailure;
            return false;
        }
        results.insert(results.end(), report.Results.begin(), report.Results.end());
        if (session.Counts) {
            for (const auto& [address, count] : report.Counts) {
                session.Counts->Add(address, count);
            }
        }
        return true;
    });
    return status == RunExitOk ? FinishScenarios(session, results) : status;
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
    app.add_option("--symbols", options.SymbolsPath);
    app.add_option("--coverage", options.CoveragePath);
    std::string jobs;
    std::string shard;
    CLI::Option* jobsOption = app.add_option("--jobs", jobs);
    CLI::Option* shardOption = app.add_option("--shard", shard);
    app.add_flag("--no-user-plugins", options.NoUserPlugins);
    std::string model;
    CLI::Option* modelOption = app.add_option("--model", model);
    app.add_option("--worker-result", options.WorkerResultPath);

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
    if (untilOption->count() > 0) {
        // A hex address, or a label the program's symbols resolve; a name that is both is
        // decided once they are read.
        options.UntilText = until;
        const bool hex = ParseHexAddress(until, options.UntilAddress);
        if (!hex) {
            options.UntilAddress = -1;
        }
        if (MayBeLabel(until)) {
            options.UntilLabel = until;
        } else if (!hex) {
            error = OptionMessage("--until");
            return false;
        }
    }
    long long jobCount = 1;
    if (jobsOption->count() > 0 &&
        (!ParseDecimal(jobs, jobCount) || jobCount < 1 || jobCount > MaxJobs)) {
        error = OptionMessage("--jobs");
        return false;
    }
    options.Jobs = static_cast<int>(jobCount);
    if (shardOption->count() > 0 && !ParseShard(shard, options.ShardIndex, options.ShardCount)) {
        error = OptionMessage("--shard");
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
    if (modelOption->count() > 0) {
        if (model == "simple") {
            options.Model = static_cast<int>(TChipModel::Simple);
        } else if (model == "silicon") {
            options.Model = static_cast<int>(TChipModel::Silicon);
        } else {
            error = "--model needs simple or silicon";
            return false;
        }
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
          std::pair{&options.SnapshotPath, "--snapshot"}, std::pair{&options.JunitPath, "--junit"},
          std::pair{&options.SymbolsPath, "--symbols"},
          std::pair{&options.CoveragePath, "--coverage"},
          std::pair{&options.WorkerResultPath, "--worker-result"}}) {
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
    if (!scenario && (jobsOption->count() > 0 || shardOption->count() > 0 ||
                      !options.WorkerResultPath.empty())) {
        error = "--jobs and --shard need --scenario: they share out the scenarios";
        return false;
    }
    if (!options.SymbolsPath.empty() && IsAssemblySource(options.HexPath)) {
        error = "--symbols does not go with an assembly source: gpasm makes its symbols";
        return false;
    }
    // A name that is no hex address can only be a label, and a HEX file without a .cod beside
    // it, or one named, has none.
    std::error_code noCod;
    if (options.UntilAddress < 0 && !options.UntilLabel.empty() &&
        !IsAssemblySource(options.HexPath) && options.SymbolsPath.empty() &&
        !std::filesystem::exists(CodPathBeside(options.HexPath), noCod)) {
        error = OptionMessage("--until");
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
    if (!CheckOutputFolders(session) || !ListScenarios(session) || !ReadScenarios(session) ||
        !ReadProgram(session) || !ReadSymbols(session) || !SetUpCircuit(session) ||
        !CheckCircuit(session)) {
        return RunExitFailure;
    }
    if (options.WorkerResultPath.empty()) {
        NoteSimpleModelGaps(session);
    }
    if (options.ScenarioPaths.empty()) {
        return RunSteps(session);
    }
    return options.Jobs > 1 && session.ScenarioFiles.size() > 1 ? RunScenarioWorkers(session)
                                                                : RunScenarios(session);
}

} // namespace velostra
