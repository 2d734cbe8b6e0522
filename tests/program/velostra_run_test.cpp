// velostra-run: argument parsing as a function, then the executable as a process (exit codes,
// messages, poke timing, --until, the trace, the JSON report) and the example programs.
#include "headless_run.h"

#include "hex_file.h"

#include "run_process.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <fstream>
#include <ostream>
#include <vector>

#include <unistd.h>

// Readable failure messages for Qt strings.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

const QString RunExe = QStringLiteral(VELOSTRA_RUN_EXE);
const QString CraftedDir = QStringLiteral(VELOSTRA_TEST_HEX_DIR);
const QString AssembledDir = QStringLiteral(VELOSTRA_ASSEMBLED_HEX_DIR);
const QString ExamplesDir = QStringLiteral(VELOSTRA_EXAMPLES_HEX_DIR);
const QString PortCopyHex = AssembledDir + "/port_copy.hex";

RunOutput RunProcess(const QStringList& args) { return RunVelostraRun(RunExe, args); }

// Runs with --json and returns the parsed report; fails the test unless stdout is exactly one
// JSON object.
QJsonObject RunJson(QStringList args)
{
    args << "--json";
    const RunOutput run = RunProcess(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(run.Out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << run.Out.toStdString();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

int Reg(const QJsonObject& report, int index) { return report["regs"].toArray().at(index).toInt(); }

QStringList Lines(const QString& text) { return text.split('\n', Qt::SkipEmptyParts); }

TEST(ParseRunArguments, AcceptsEveryOption)
{
    velostra::RunOptions options;
    std::string error;
    ASSERT_TRUE(velostra::ParseRunArguments({"p.hex"}, options, error)) << error;
    EXPECT_EQ(options.HexPath, "p.hex");
    EXPECT_EQ(options.Steps, 1000);
    EXPECT_EQ(options.UntilAddress, -1);
    EXPECT_TRUE(options.Pokes.empty());
    EXPECT_FALSE(options.Trace);
    EXPECT_FALSE(options.Json);

    ASSERT_TRUE(velostra::ParseRunArguments({"--steps", "12", "--until", "1f", "--poke", "3:RB7=1",
                                             "p.hex", "--poke", "0:ra4=0", "--trace", "--json"},
                                            options, error))
        << error;
    EXPECT_EQ(options.HexPath, "p.hex");
    EXPECT_EQ(options.Steps, 12);
    EXPECT_EQ(options.UntilAddress, 0x1F);
    ASSERT_EQ(options.Pokes.size(), 2u);
    EXPECT_EQ(options.Pokes[0].BeforeStep, 3);
    EXPECT_TRUE(options.Pokes[0].PortB);
    EXPECT_EQ(options.Pokes[0].Bit, 7);
    EXPECT_EQ(options.Pokes[0].Value, 1);
    EXPECT_EQ(options.Pokes[1].BeforeStep, 0);
    EXPECT_FALSE(options.Pokes[1].PortB);
    EXPECT_EQ(options.Pokes[1].Bit, 4);
    EXPECT_EQ(options.Pokes[1].Value, 0);
    EXPECT_TRUE(options.Trace);
    EXPECT_TRUE(options.Json);
}

TEST(ParseRunArguments, RejectsBadArguments)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"no program", {}},
        {"two programs", {"a.hex", "b.hex"}},
        {"unknown option", {"a.hex", "--fast"}},
        {"steps without value", {"a.hex", "--steps"}},
        {"negative steps", {"a.hex", "--steps", "-1"}},
        {"steps not a number", {"a.hex", "--steps", "12x"}},
        {"until not hex", {"a.hex", "--until", "G0"}},
        {"until without value", {"a.hex", "--until"}},
        {"poke RA5", {"a.hex", "--poke", "1:RA5=1"}},
        {"poke RB8", {"a.hex", "--poke", "1:RB8=1"}},
        {"poke value 2", {"a.hex", "--poke", "1:RB0=2"}},
        {"poke without step", {"a.hex", "--poke", "RB0=1"}},
        {"poke step not a number", {"a.hex", "--poke", "x:RB0=1"}},
        {"poke pin name", {"a.hex", "--poke", "1:PB0=1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velostra::RunOptions options;
        std::string error;
        EXPECT_FALSE(velostra::ParseRunArguments(c.args, options, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(ParseRunArguments, NamesTheFaultInItsMessage)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    };
    const char* const scenarioOnly = "--steps, --until, --poke and --json do not go with "
                                     "--scenario: the scenario says what runs";
    const Case cases[] = {
        {"no program", {}, "no program file given"},
        {"two programs", {"a.hex", "b.hex"}, "only one program file may be given"},
        {"unknown option", {"a.hex", "--fast"}, "unknown option --fast"},
        {"unknown short option", {"a.hex", "-x"}, "unknown option -x"},
        {"a number is no program file", {"-1"}, "unknown option -1"},
        {"steps without value", {"a.hex", "--steps"}, "--steps needs a whole number of steps"},
        {"steps takes the next option as its value",
         {"a.hex", "--steps", "--json"},
         "--steps needs a whole number of steps"},
        {"negative steps", {"a.hex", "--steps", "-1"}, "--steps needs a whole number of steps"},
        {"until not hex", {"a.hex", "--until", "G0"}, "--until needs a hex program address"},
        {"poke pin name", {"a.hex", "--poke", "1:PB0=1"}, "--poke needs K:PIN=V, e.g. 10:RB0=1"},
        {"clock not offered",
         {"a.hex", "--clock", "5"},
         "--clock needs one of 10, 4, 0.4, 0.04, 0.004, 0.0004 (MHz)"},
        {"clock without value",
         {"a.hex", "--clock"},
         "--clock needs one of 10, 4, 0.4, 0.04, 0.004, 0.0004 (MHz)"},
        {"layout without file", {"a.hex", "--layout"}, "--layout needs a layout file"},
        {"scenario without file", {"a.hex", "--scenario"}, "--scenario needs a scenario file"},
        {"vcd without file", {"a.hex", "--vcd"}, "--vcd needs a file name"},
        {"snapshot without file",
         {"a.hex", "--layout", "l.pel", "--snapshot"},
         "--snapshot needs a file name"},
        {"junit without file", {"a.hex", "--junit"}, "--junit needs a file name"},
        {"snapshot without layout",
         {"a.hex", "--snapshot", "s.png"},
         "--snapshot needs --layout: a snapshot shows the layout's devices"},
        {"junit without scenario",
         {"a.hex", "--junit", "r.xml"},
         "--junit needs --scenario: the report holds one testcase per scenario"},
        {"steps with scenario", {"a.hex", "--scenario", "s.yaml", "--steps", "5"}, scenarioOnly},
        {"until with scenario", {"a.hex", "--scenario", "s.yaml", "--until", "5"}, scenarioOnly},
        {"poke with scenario",
         {"a.hex", "--scenario", "s.yaml", "--poke", "0:RB0=1"},
         scenarioOnly},
        {"json with scenario", {"a.hex", "--scenario", "s.yaml", "--json"}, scenarioOnly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        velostra::RunOptions options;
        std::string error;
        EXPECT_FALSE(velostra::ParseRunArguments(c.args, options, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(ParseRunArguments, AcceptsTheCircuitOptions)
{
    velostra::RunOptions options;
    std::string error;
    ASSERT_TRUE(velostra::ParseRunArguments({"--layout", "l.pel", "p.hex", "--clock", "0.04",
                                             "--scenario", "a.yaml", "--scenario", "b.yaml",
                                             "--junit", "r.xml", "--trace"},
                                            options, error))
        << error;
    EXPECT_EQ(options.HexPath, "p.hex");
    EXPECT_EQ(options.LayoutPath, "l.pel");
    EXPECT_EQ(options.ClockSpeed, 3);
    EXPECT_EQ(options.ScenarioPaths, (std::vector<std::string>{"a.yaml", "b.yaml"}));
    EXPECT_EQ(options.JunitPath, "r.xml");
    EXPECT_TRUE(options.Trace);

    ASSERT_TRUE(velostra::ParseRunArguments(
        {"p.hex", "--layout", "l.pel", "--vcd", "w.vcd", "--snapshot", "s.png", "--steps", "9"},
        options, error))
        << error;
    EXPECT_EQ(options.ClockSpeed, -1) << "not given: the runner takes 10 MHz";
    EXPECT_EQ(options.VcdPath, "w.vcd");
    EXPECT_EQ(options.SnapshotPath, "s.png");
    EXPECT_EQ(options.Steps, 9);

    ASSERT_TRUE(velostra::ParseRunArguments({"--version"}, options, error)) << error;
    EXPECT_TRUE(options.Version);
}

TEST(VelostraRun, FailuresExitWithTwoAndAMessage)
{
    struct Case {
        const char* name;
        QStringList args;
        QString err;
    };
    const Case cases[] = {
        {"missing file", {"nope.hex"}, "File 'nope.hex' not found\n"},
        {"bad checksum",
         {CraftedDir + "/bad_checksum.hex"},
         "Error in Hex File\n" + CraftedDir + "/bad_checksum.hex:2: bad checksum\n"},
        {"no program words",
         {CraftedDir + "/no_program_words.hex"},
         QString(velostra::NoProgramWordsText) + "\n"},
        {"line too short",
         {CraftedDir + "/blank_line_at_end.hex"},
         "Line 3 of the Hex File is too short\n"},
        {"unreadable procfs file", {"/proc/self/mem"}, "File '/proc/self/mem' cannot be read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = RunProcess(c.args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, c.err);
        EXPECT_EQ(run.Out, "");
    }

    const RunOutput badArgs = RunProcess({PortCopyHex, "--steps", "many"});
    EXPECT_EQ(badArgs.ExitCode, 2);
    EXPECT_TRUE(badArgs.Err.contains("Usage: velostra-run PROGRAM.hex"))
        << badArgs.Err.toStdString();
    EXPECT_EQ(badArgs.Out, "");

    const RunOutput help = RunProcess({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.startsWith("Usage: velostra-run PROGRAM.hex"));
}

TEST(VelostraRun, SummaryShowsTheState)
{
    const RunOutput run = RunProcess({PortCopyHex, "--steps", "7", "--poke", "5:RB1=1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "PC 007  W 02  STATUS 1B\n"
                       "PORTA 00  TRISA 00  PORTB 02  TRISB FF\n"
                       "Steps 7  Instructions 7\n");
}

TEST(VelostraRun, JsonReportHoldsEveryField)
{
    const QJsonObject report = RunJson({PortCopyHex, "--steps", "7", "--poke", "5:RB1=1"});
    QStringList keys = report.keys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"eeprom", "instructions", "pc", "porta", "portb", "regs", "trisa",
                                 "trisb", "w"}));
    EXPECT_EQ(report["pc"].toInt(), 7);
    EXPECT_EQ(report["w"].toInt(), 2);
    EXPECT_EQ(report["instructions"].toInt(), 7);
    ASSERT_EQ(report["regs"].toArray().size(), 255);
    EXPECT_EQ(report["eeprom"].toArray().size(), 64);
    EXPECT_EQ(Reg(report, 0x20), 2);
    EXPECT_EQ(Reg(report, 0x03), 0x1B) << "reset value, Z cleared by MOVF of 2";
    EXPECT_EQ(Reg(report, 0x86), 0xFF);
    EXPECT_EQ(report["porta"].toInt(), 0);
    EXPECT_EQ(report["portb"].toInt(), 2);
    EXPECT_EQ(report["trisa"].toInt(), 0);
    EXPECT_EQ(report["trisb"].toInt(), 255);
}

// The report's text, not only its content: compact, keys in this order.
TEST(VelostraRun, JsonReportText)
{
    const RunOutput run = RunProcess({PortCopyHex, "--steps", "7", "--poke", "5:RB1=1", "--json"});
    EXPECT_TRUE(run.Out.startsWith("{\"pc\":7,\"w\":2,\"instructions\":7,\"regs\":[0,0,7,27,"))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains("],\"eeprom\":[0,0,"));
    EXPECT_TRUE(run.Out.endsWith("],\"porta\":0,\"portb\":2,\"trisa\":0,\"trisb\":255}\n"))
        << run.Out.toStdString();
}

TEST(VelostraRun, PrintsItsVersion)
{
    const RunOutput run = RunProcess({"--version"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.startsWith("velostra-run ")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.endsWith("\n"));
}

// port_copy reads PORTB at steps 5, 8, 11, ... and stores the value in 0x20 one step later.
TEST(VelostraRun, PokesApplyJustBeforeTheirStep)
{
    struct Case {
        const char* name;
        QStringList pokes;
        int steps;
        int copy;  // file register 0x20
        int portB; // the PORTB byte at the end
        int portA;
    };
    const Case cases[] = {
        {"before the first read", {"5:RB1=1"}, 7, 0x02, 0x02, 0x00},
        {"one step late misses the read", {"6:RB1=1"}, 7, 0x00, 0x02, 0x00},
        {"caught by the next read", {"6:RB1=1"}, 10, 0x02, 0x02, 0x00},
        {"at step 0", {"0:RB7=1"}, 7, 0x80, 0x80, 0x00},
        {"same step, in the order given", {"5:RB1=1", "5:RB1=0"}, 7, 0x00, 0x00, 0x00},
        {"same step, other order", {"5:RB1=0", "5:RB1=1"}, 7, 0x02, 0x02, 0x00},
        {"given out of step order", {"8:RB2=1", "5:RB1=1"}, 10, 0x06, 0x06, 0x00},
        {"a step that never runs", {"7:RB1=1"}, 7, 0x00, 0x00, 0x00},
        {"RA pin set although TRISA makes it an output", {"6:RA4=1"}, 7, 0x00, 0x00, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {PortCopyHex, "--steps", QString::number(c.steps)};
        for (const QString& poke : c.pokes) {
            args << "--poke" << poke;
        }
        const QJsonObject report = RunJson(args);
        EXPECT_EQ(Reg(report, 0x20), c.copy);
        EXPECT_EQ(report["portb"].toInt(), c.portB);
        EXPECT_EQ(report["porta"].toInt(), c.portA);
    }
}

TEST(VelostraRun, UntilStopsWhenPcReachesTheAddressAfterAStep)
{
    struct Case {
        const char* name;
        QStringList args;
        int pc;
        int instructions;
    };
    const Case cases[] = {
        {"first arrival", {"--until", "7"}, 7, 7},
        {"loop head", {"--until", "005"}, 5, 5},
        {"0x prefix", {"--until", "0x006"}, 6, 6},
        {"never reached: the step limit ends the run", {"--until", "3FE", "--steps", "20"}, 5, 20},
        {"steps run out first", {"--until", "7", "--steps", "3"}, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject report = RunJson(QStringList{PortCopyHex} + c.args);
        EXPECT_EQ(report["pc"].toInt(), c.pc);
        EXPECT_EQ(report["instructions"].toInt(), c.instructions);
    }
}

TEST(VelostraRun, TracePrintsEachStepBeforeItRuns)
{
    const RunOutput run = RunProcess({PortCopyHex, "--steps", "9", "--trace"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QStringList lines = Lines(run.Out);
    ASSERT_EQ(lines.size(), 12) << run.Out.toStdString();
    EXPECT_EQ(lines.mid(0, 9),
              (QStringList{"000 1683 BSF 03, 5", "001 30FF MOVLW FF", "002 0086 MOVWF 06",
                           "003 0185 CLRF 05", "004 1283 BCF 03, 5", "005 0806 MOVF 06, W",
                           "006 00A0 MOVWF 20", "007 2805 GOTO 005", "005 0806 MOVF 06, W"}));
    EXPECT_TRUE(lines[9].startsWith("PC 006"));

    // With --json the trace goes to stderr and stdout keeps only the report.
    const RunOutput json = RunProcess({PortCopyHex, "--steps", "2", "--trace", "--json"});
    EXPECT_EQ(Lines(json.Err), (QStringList{"000 1683 BSF 03, 5", "001 30FF MOVLW FF"}));
    EXPECT_TRUE(QJsonDocument::fromJson(json.Out.toUtf8()).isObject());
}

TEST(VelostraRun, TracePastTheLoadedWordsShowsTheErasedWord)
{
    // Two NOPs, then nothing loaded: the erased word runs, as the trace says.
    const std::string path =
        testing::TempDir() + "velostra_" + std::to_string(::getpid()) + "_two_nops.hex";
    std::ofstream(path) << ":0400000000000000FC\n:00000001FF\n";
    const RunOutput run = RunProcess({QString::fromStdString(path), "--steps", "3", "--trace"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(Lines(run.Out).mid(0, 3),
              (QStringList{"000 0000 NOP ", "001 0000 NOP ", "002 3FFF ADDLW FF"}));
    EXPECT_TRUE(run.Out.contains("W FF")) << run.Out.toStdString();

    // GOTO 7FF, then erased words up to and past 0xFFF: addresses grow a digit, not truncated.
    std::ofstream(path) << ":02000000FF2FD0\n:00000001FF\n";
    const RunOutput far =
        RunProcess({QString::fromStdString(path), "--until", "1000", "--steps", "5000", "--trace"});
    ASSERT_EQ(far.ExitCode, 0) << far.Err.toStdString();
    const QStringList lines = Lines(far.Out);
    ASSERT_EQ(lines.size(), 2053);
    EXPECT_EQ(lines[0], "000 2FFF GOTO 7FF");
    EXPECT_EQ(lines[1], "7FF 3FFF ADDLW FF");
    EXPECT_EQ(lines[2049], "FFF 3FFF ADDLW FF");
    EXPECT_TRUE(lines[2050].startsWith("PC 1000  ")) << lines[2050].toStdString();
}

TEST(Examples, SwitchesAreCopiedToLeds)
{
    const QJsonObject report =
        RunJson({ExamplesDir + "/switch_to_led.hex", "--steps", "40", "--poke", "10:RA0=1",
                 "--poke", "10:RA2=1", "--poke", "10:RA4=1"});
    EXPECT_EQ(report["trisb"].toInt(), 0x00);
    EXPECT_EQ(report["portb"].toInt(), 0x05) << "RA0 and RA2 copied, RA4 left out";
}

TEST(Examples, EepromWriteStoresHello)
{
    const QJsonObject report = RunJson({ExamplesDir + "/eeprom_write.hex", "--steps", "1000"});
    const QJsonArray eeprom = report["eeprom"].toArray();
    const int hello[] = {'H', 'E', 'L', 'L', 'O', 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(eeprom.at(i).toInt(), hello[i]) << "byte " << i;
    }
    EXPECT_EQ(report["portb"].toInt() & 1, 1) << "RB0 lights when done";
}

// The light (or digit) changes only at the end of a delay: sample after each change.
TEST(Examples, LedChaserMovesTheLightUp)
{
    struct Case {
        int steps;
        int portB;
    };
    // About 102800 steps per place: RB1 at 102810, RB3 at 308424, RB7 at 719652, RB0 again
    // at 822463.
    const Case cases[] = {
        {10, 0x01}, {200000, 0x02}, {400000, 0x08}, {800000, 0x80}, {830000, 0x01}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const QJsonObject report =
            RunJson({ExamplesDir + "/led_chaser.hex", "--steps", QString::number(c.steps)});
        EXPECT_EQ(report["trisb"].toInt(), 0x00);
        EXPECT_EQ(report["portb"].toInt(), c.portB);
    }
}

TEST(Examples, SevenSegmentCounterCountsDigits)
{
    struct Case {
        int steps;
        int portB;
    };
    // 514025 steps per digit: 1 at 514034, 2 at 1028059, 9 at 4626234, 0 again at 5140260.
    const Case cases[] = {
        {20, 0x3F}, {600000, 0x06}, {1100000, 0x5B}, {4700000, 0x6F}, {5200000, 0x3F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        const QJsonObject report =
            RunJson({ExamplesDir + "/seven_seg_counter.hex", "--steps", QString::number(c.steps)});
        EXPECT_EQ(report["portb"].toInt(), c.portB);
    }
}

// Every switch value, 0-F, is drawn as its digit; RA4 is not part of the value.
TEST(Examples, HexSwitchDisplayShowsTheDigit)
{
    struct Case {
        const char* name;
        QStringList pokes;
        int portB;
    };
    const Case cases[] = {
        {"0", {}, 0x3F},
        {"5", {"0:RA0=1", "0:RA2=1"}, 0x6D},
        {"9", {"0:RA0=1", "0:RA3=1"}, 0x6F},
        {"A", {"0:RA1=1", "0:RA3=1"}, 0x77},
        {"b", {"0:RA0=1", "0:RA1=1", "0:RA3=1"}, 0x7C},
        {"F and RA4", {"0:RA0=1", "0:RA1=1", "0:RA2=1", "0:RA3=1", "0:RA4=1"}, 0x71},
        {"3 then C", {"0:RA0=1", "0:RA1=1", "30:RA0=0", "30:RA1=0", "30:RA2=1", "30:RA3=1"}, 0x39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {ExamplesDir + "/hex_switch_display.hex", "--steps", "60"};
        for (const QString& poke : c.pokes) {
            args << "--poke" << poke;
        }
        const QJsonObject report = RunJson(args);
        EXPECT_EQ(report["trisa"].toInt(), 0x1F);
        EXPECT_EQ(report["trisb"].toInt(), 0x00);
        EXPECT_EQ(report["portb"].toInt(), c.portB);
    }
}

// Rising edges on RB0 are counted by the interrupt handler (13 steps from the entry to RETFIE);
// the count is shown on RA0-RA3.
TEST(Examples, ButtonCounterCountsPresses)
{
    struct Case {
        const char* name;
        QStringList pokes;
        int count;
    };
    const Case cases[] = {
        {"no press", {}, 0},
        {"three presses", {"30:RB0=1", "60:RB0=0", "90:RB0=1", "120:RB0=0", "150:RB0=1"}, 3},
        // A release and press inside the handler: the edge happens while GIE is clear.
        {"press while counting", {"30:RB0=1", "35:RB0=0", "38:RB0=1", "60:RB0=0", "90:RB0=1"}, 2},
        {"release only", {"30:RB0=0", "60:RB0=0"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = {ExamplesDir + "/button_counter.hex", "--steps", "300"};
        for (const QString& poke : c.pokes) {
            args << "--poke" << poke;
        }
        const QJsonObject report = RunJson(args);
        EXPECT_EQ(Reg(report, 0x0C), c.count);
        EXPECT_EQ(report["porta"].toInt(), c.count);
        EXPECT_EQ(report["pc"].toInt(), 0x1C) << "back in the idle loop";
    }

    // Seventeen presses: the LEDs show the low four bits.
    QStringList args = {ExamplesDir + "/button_counter.hex", "--steps", "2000"};
    for (int press = 0; press < 17; ++press) {
        args << "--poke" << QString("%1:RB0=1").arg(30 + 100 * press) << "--poke"
             << QString("%1:RB0=0").arg(80 + 100 * press);
    }
    const QJsonObject report = RunJson(args);
    EXPECT_EQ(Reg(report, 0x0C), 17);
    EXPECT_EQ(report["porta"].toInt(), 0x01);
}

// RB0 toggles every 500 steps, so a 50000-step batch sees 100 level changes: 1000 Hz at 4 MHz.
// The first toggle is step 515 (counted from 0).
TEST(Examples, TimerSquareWaveTogglesEveryFiveHundredSteps)
{
    const RunOutput run =
        RunProcess({ExamplesDir + "/timer_square_wave.hex", "--steps", "50500", "--trace"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::vector<int> toggles;
    const QStringList lines = Lines(run.Out);
    for (int step = 0; step < lines.size(); ++step) {
        if (lines[step].startsWith("00B 0686 XORWF 06, F")) {
            toggles.push_back(step);
        }
    }
    ASSERT_EQ(toggles.size(), 100u);
    for (size_t i = 1; i < toggles.size(); ++i) {
        ASSERT_EQ(toggles[i] - toggles[i - 1], 500) << "toggle " << i;
    }

    // 199 interrupt entries in 100000 steps, none of them counted as an instruction.
    const QJsonObject report =
        RunJson({ExamplesDir + "/timer_square_wave.hex", "--steps", "100000"});
    EXPECT_EQ(report["instructions"].toInt(), 100000 - 199);
    EXPECT_EQ(report["portb"].toInt(), 0x01);
    EXPECT_EQ(Reg(report, 0x0B) & 0xA0, 0xA0) << "GIE and T0IE set again by RETFIE";
}

} // namespace
