// velostra-run as a process with the shipped plug-ins, example programs and layouts: scenario
// results and exit codes, faulty scenarios and circuits refused before anything runs, the JUnit
// report, and the waveform's timing at two clock speeds.
#include "run_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <vector>

namespace {

QString Hex(const char* example) { return RunDir + "/Hex Files/" + example + ".hex"; }
QString Layout(const char* example) { return RunDir + "/Layouts/" + example + ".pel"; }

class RunnerTest : public testing::Test {
protected:
    // Runs velostra-run in the temporary folder, with no user plug-ins and no display.
    RunOutput Run(const QStringList& args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Temp.filePath(QStringLiteral("xdg")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return RunVelostraRun(RunExe, args, Temp.path(), environment);
    }

    // Writes a file into the temporary folder and returns its path.
    QString Write(const QString& name, const QByteArray& content)
    {
        QFile file(Temp.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir Temp;
};

TEST_F(RunnerTest, ScenarioResultsAndExitCodes)
{
    const QString passing = Write("pass.yaml", "name: LED follows the switch\n"
                                               "steps:\n"
                                               "  - run: 1ms\n"
                                               "  - click: {device: 1, x: 12, y: 12}\n"
                                               "  - run: 1 step\n"
                                               "  - expect-pin: {pin: RA1, value: 1}\n");
    const RunOutput pass =
        Run({Hex("switch_to_led"), "--layout", Layout("switch_to_led"), "--scenario", passing});
    EXPECT_EQ(pass.ExitCode, 0) << pass.Err.toStdString();
    EXPECT_EQ(pass.Out, "PASS LED follows the switch (2501 steps, 1.0004 ms)\n");
    EXPECT_EQ(pass.Err, "");

    // The pin follows only after the program copied it: 1 ms later.
    const QString failing = Write("fail.yaml", "steps:\n"
                                               "  - run: 5ms\n"
                                               "  - click: {device: 0, x: 12, y: 12}\n"
                                               "  - run: 1 step\n"
                                               "  - expect-pin: {pin: RB0, value: 1}\n"
                                               "  - expect-pin: {pin: RB7, value: 1}\n");
    const RunOutput fail =
        Run({Hex("switch_to_led"), "--layout", Layout("switch_to_led"), "--scenario", failing});
    EXPECT_EQ(fail.ExitCode, 1);
    EXPECT_EQ(fail.Err, failing + ":5: expected RB0=1 at 5.0004 ms (step 12501), got 0\n");
    EXPECT_EQ(fail.Out, "FAIL fail\n");

    // Checks of chip pins and registers need no circuit.
    const QString chipOnly = Write("chip.yaml", "clock: 4\n"
                                                "steps:\n"
                                                "  - run-until: {pc: 0x00C, timeout: 1ms}\n"
                                                "  - expect-register: {address: pc, value: 0x00C}\n"
                                                "  - expect-register: {address: w, value: 0x01}\n"
                                                "  - expect-pin: {pin: RB0, value: 1}\n"
                                                "  - run-until: {pc: 0x3FE, timeout: 2ms}\n");
    const RunOutput chip = Run({Hex("timer_square_wave"), "--scenario", chipOnly});
    EXPECT_EQ(chip.ExitCode, 1);
    EXPECT_EQ(chip.Err, chipOnly + ":7: expected PC=3FE within 2 ms (2000 steps), not reached at "
                                   "2.516 ms (step 2516), PC 00C\n")
        << chip.Err.toStdString();
}

// Faults in a scenario, in the circuit or in the arguments stop the run before anything runs:
// one message, exit 2, no report on stdout.
TEST_F(RunnerTest, BadInputExitsWithTwoAndOneMessage)
{
    struct Case {
        const char* name;
        const char* scenario; // written to bad.yaml when not null
        QStringList args;     // after the program; "SCENARIO" stands for bad.yaml
        QString err;          // "SCENARIO" stands for bad.yaml's path
    };
    const QStringList withLayout = {"--layout", Layout("switch_to_led"), "--scenario", "SCENARIO"};
    const Case cases[] = {
        {"typo in a step", "steps:\n  - run: 1ms\n  - expect-pn: {pin: RB0, value: 1}\n",
         withLayout,
         "SCENARIO:3: unknown step 'expect-pn' (expected run, click, press, release, poke, "
         "run-until, expect-pin, expect-register, expect-eeprom, snapshot or reset)\n"},
        {"bad duration", "steps:\n  - run: 5 minutes\n", withLayout,
         "SCENARIO:2: bad duration '5 minutes' for run: use a number with ns, us, ms, s or steps, "
         "e.g. 5ms or 2000 steps\n"},
        {"device index past the end", "steps:\n  - run: 1ms\n  - click: {device: 8, x: 1, y: 1}\n",
         withLayout, "SCENARIO:3: click names device 8, but the layout has 8 devices (0-7)\n"},
        {"click outside the panel", "steps:\n  - press: {device: 0, x: 25, y: 3}\n", withLayout,
         "SCENARIO:2: press at (25, 3) is outside device 0's panel of 25 x 25 pixels\n"},
        {"device step without a layout",
         "steps:\n  - click: {device: 0, x: 1, y: 1}\n",
         {"--scenario", "SCENARIO"},
         "SCENARIO:2: click needs a circuit: run with --layout\n"},
        {"snapshot step without a layout",
         "steps:\n  - snapshot: a.png\n",
         {"--scenario", "SCENARIO"},
         "SCENARIO:2: snapshot needs a circuit: run with --layout\n"},
        {"snapshot step into a missing folder", "steps:\n  - snapshot: nowhere/a.png\n", withLayout,
         "SCENARIO:2: cannot write snapshot 'nowhere/a.png': folder 'nowhere' does not exist\n"},
        {"missing scenario file",
         nullptr,
         {"--scenario", "none.yaml"},
         "velostra-run: File 'none.yaml' not found\n"},
        {"layout naming a missing plug-in",
         nullptr,
         {"--layout", "SCENARIO"},
         "SCENARIO: Missing Plugin NoSuchDevice-1.0\n"},
        {"not a layout",
         nullptr,
         {"--layout", "SCENARIO"},
         "SCENARIO: Error in Layout File, line 1: not a layout file (it must begin with "
         "[Program Version])\n"},
        {"waveform into a missing folder",
         nullptr,
         {"--vcd", "nowhere/run.vcd"},
         "velostra-run: cannot write the waveform 'nowhere/run.vcd': folder 'nowhere' does not "
         "exist\n"},
        {"JUnit report into a missing folder",
         "steps: []\n",
         {"--scenario", "SCENARIO", "--junit", "nowhere/report.xml"},
         "velostra-run: cannot write the JUnit report 'nowhere/report.xml': folder 'nowhere' "
         "does not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString path = Temp.filePath("bad.yaml");
        if (c.scenario != nullptr) {
            path = Write("bad.yaml", c.scenario);
        } else if (QString(c.name) == "layout naming a missing plug-in") {
            path = Write("bad.pel", "[Program Version]\r\n1.0\r\n[Plugins]\r\nNoSuchDevice-1.0\r\n"
                                    "1\r\n2\r\n[Joins]\r\n[End]\r\n");
        } else if (QString(c.name) == "not a layout") {
            path = Write("bad.pel", "hello\n");
        }
        QStringList args = {Hex("switch_to_led")};
        for (const QString& arg : c.args) {
            args << (arg == "SCENARIO" ? path : arg);
        }
        const RunOutput run = Run(args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, QString(c.err).replace("SCENARIO", path));
        EXPECT_EQ(run.Out, "");
        EXPECT_FALSE(QFile::exists(Temp.filePath("a.png")));
    }
}

TEST_F(RunnerTest, JUnitReportHoldsOneTestcasePerScenario)
{
    const QString good = Write("good.yaml", "name: lights\nsteps:\n  - run: 1ms\n"
                                            "  - expect-pin: {pin: RB0, value: 1}\n");
    const QString bad = Write("bad.yaml", "name: <dark & quiet>\nsteps:\n  - run: 1ms\n"
                                          "  - expect-pin: {pin: RB0, value: 0}\n");
    const QString report = Temp.filePath("report.xml");
    const RunOutput run = Run({Hex("eeprom_write"), "--layout", Layout("eeprom_write"),
                               "--scenario", good, "--scenario", bad, "--junit", report});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Out, "PASS lights (2500 steps, 1 ms)\nFAIL <dark & quiet>\n");

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    std::map<QString, QString> suites;
    std::vector<std::pair<QString, QString>> testcases; // name, failure message
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attribute = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toString();
        };
        if (xml.name() == QLatin1String("testsuite")) {
            suites = {{"tests", attribute("tests")}, {"failures", attribute("failures")}};
        } else if (xml.name() == QLatin1String("testcase")) {
            testcases.emplace_back(attribute("name"), QString());
        } else if (xml.name() == QLatin1String("failure")) {
            testcases.back().second = attribute("message");
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(suites, (std::map<QString, QString>{{"tests", "2"}, {"failures", "1"}}));
    const std::vector<std::pair<QString, QString>> expected = {
        {"lights", ""}, {"<dark & quiet>", bad + ":4: expected RB0=0 at 1 ms (step 2500), got 1"}};
    EXPECT_EQ(testcases, expected);
}

// On a full disk no file appears and nothing looks like a pass: one message, status 2.
TEST_F(RunnerTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    const QString mountPoint = Temp.filePath("full");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", 0, "size=16k") != 0) {
        GTEST_SKIP() << "needs a 16 KB tmpfs to fill, and mounting one failed ("
                     << std::strerror(errno) << "); run as root to test writing onto a full disk";
    }
    struct Unmount {
        QByteArray Path;
        ~Unmount() { ::umount2(Path.constData(), MNT_DETACH); }
    } unmount{mountPoint.toLocal8Bit()};
    {
        std::ofstream filler((mountPoint + "/filler").toStdString(), std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && filler; ++i) {
            filler << block << std::flush;
        }
    }
    const QString passing = Write("pass.yaml", "steps:\n  - run: 1ms\n");
    struct Case {
        const char* name;
        QStringList args;
        QString file;
        QString out; // a scenario's result line comes before its report is written
    };
    const Case cases[] = {
        {"waveform", {"--steps", "2000", "--vcd", mountPoint + "/run.vcd"}, "run.vcd", ""},
        {"snapshot",
         {"--layout", Layout("led_chaser"), "--snapshot", mountPoint + "/run.png"},
         "run.png",
         ""},
        {"JUnit report",
         {"--scenario", passing, "--junit", mountPoint + "/report.xml"},
         "report.xml",
         "PASS pass (2500 steps, 1 ms)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = Run(QStringList{Hex("led_chaser")} + c.args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, "velostra-run: Cannot write '" + mountPoint + "/" + c.file +
                               "': No space left on device\n");
        EXPECT_EQ(run.Out, c.out);
        EXPECT_EQ(QDir(mountPoint).entryList(QDir::Files), QStringList{"filler"});
    }
}

// The rising edges of RB0 in a VCD file, in ns.
std::vector<long long> RisingEdges(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot open " + path;
        return {};
    }
    QString rb0Code;
    long long time = 0;
    bool level = false;
    std::vector<long long> edges;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        const QStringList words = line.split(' ');
        if (words.size() == 6 && words[0] == "$var" && words[4] == "RB0") {
            rb0Code = words[3];
        } else if (line.startsWith('#')) {
            time = line.mid(1).toLongLong();
        } else if (!rb0Code.isEmpty() && (line == "1" + rb0Code || line == "0" + rb0Code)) {
            const bool high = line[0] == '1';
            if (high && !level) {
                edges.push_back(time);
            }
            level = high;
        }
    }
    if (rb0Code.isEmpty()) {
        error = "no RB0 signal";
    }
    return edges;
}

// The Timer0 example toggles RB0 every 500 steps: 1000 Hz at 4 MHz (a step is 1 us), 2500 Hz at
// 10 MHz (0.4 us). The dump converts with GTKWave's own tool.
TEST_F(RunnerTest, WaveformShowsTheSquareWavesFrequency)
{
    struct Case {
        const char* clock;
        long long periodNs;
        long long firstRiseNs; // the first toggle is the 516th step
    };
    const Case cases[] = {{"4", 1'000'000, 516'000}, {"10", 400'000, 206'400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        const QString vcd = Temp.filePath(QString("wave_%1.vcd").arg(c.clock));
        const RunOutput run =
            Run({Hex("timer_square_wave"), "--layout", Layout("timer_square_wave"), "--clock",
                 c.clock, "--steps", "20515", "--vcd", vcd});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        QString error;
        const std::vector<long long> edges = RisingEdges(vcd, error);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_EQ(edges.size(), 20u);
        EXPECT_EQ(edges.front(), c.firstRiseNs);
        for (std::size_t i = 1; i < edges.size(); ++i) {
            ASSERT_EQ(edges[i] - edges[i - 1], c.periodNs) << "edge " << i;
        }
        EXPECT_EQ(1'000'000'000 / c.periodNs, QString(c.clock) == "4" ? 1000 : 2500);

        const QString vcd2fst = QStringLiteral(VELOSTRA_VCD2FST);
        if (vcd2fst.isEmpty()) {
            ADD_FAILURE() << "vcd2fst (Debian package gtkwave) was not found at configure time";
            continue;
        }
        const QString fst = Temp.filePath(QString("wave_%1.fst").arg(c.clock));
        QProcess convert;
        convert.start(vcd2fst, {vcd, fst});
        ASSERT_TRUE(convert.waitForFinished(30000));
        EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
        EXPECT_GT(QFileInfo(fst).size(), 0);
    }
}

// Stretches where only the ports can change run at full speed; the dump must be byte for byte
// the one written step by step (as it is while tracing).
TEST_F(RunnerTest, WaveformAtFullSpeedEqualsTheOneStepByStep)
{
    struct Case {
        const char* example;
        QStringList run; // "SCENARIO" stands for the example's shipped scenario
    };
    const Case cases[] = {
        {"led_chaser", {"--steps", "250000"}},
        {"seven_seg_counter", {"--clock", "4", "--steps", "520000"}},
        {"timer_square_wave", {"--scenario", "SCENARIO"}},
        {"switch_to_led", {"--scenario", "SCENARIO"}},
        {"eeprom_write", {"--scenario", "SCENARIO"}},
        {"button_counter", {"--scenario", "SCENARIO"}},
        {"hex_switch_display", {"--scenario", "SCENARIO"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        QStringList args = {Hex(c.example), "--layout", Layout(c.example)};
        for (const QString& arg : c.run) {
            args << (arg == "SCENARIO" ? QString(VELOSTRA_SCENARIO_DIR "/%1.yaml").arg(c.example)
                                       : arg);
        }
        const QString fast = Temp.filePath("fast.vcd");
        const QString stepped = Temp.filePath("stepped.vcd");
        const RunOutput fastRun = Run(args + QStringList{"--vcd", fast});
        ASSERT_EQ(fastRun.ExitCode, 0) << fastRun.Err.toStdString();
        const RunOutput steppedRun = Run(args + QStringList{"--vcd", stepped, "--trace"});
        ASSERT_EQ(steppedRun.ExitCode, 0) << steppedRun.Err.toStdString();
        QFile fastFile(fast);
        QFile steppedFile(stepped);
        ASSERT_TRUE(fastFile.open(QIODevice::ReadOnly));
        ASSERT_TRUE(steppedFile.open(QIODevice::ReadOnly));
        const QByteArray fastText = fastFile.readAll();
        EXPECT_GT(fastText.count('#'), 3) << "the dump records changes";
        EXPECT_TRUE(fastText == steppedFile.readAll());
    }
}

// A click reaches the chip for a single step: the dump shows that one-step pulse on RB0 for each
// of the button counter's three clicks and its long press, at the step boundary where it came.
TEST_F(RunnerTest, WaveformShowsEveryOneStepPulseFromAClick)
{
    const QString vcd = Temp.filePath("clicks.vcd");
    const RunOutput run =
        Run({Hex("button_counter"), "--layout", Layout("button_counter"), "--scenario",
             QString(VELOSTRA_SCENARIO_DIR "/button_counter.yaml"), "--vcd", vcd});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QFile file(vcd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    const QString body = text.mid(text.indexOf(QLatin1String("$end\n#")));
    // Clicks at 1, 2 and 3 ms (after 1 ms runs at 10 MHz: 2500 steps of 400 ns each).
    for (const char* pulse : {"#1000000\n1&\n#1000400\n0&\n", "#2000000\n1&\n#2000400\n0&\n",
                              "#3000000\n1&\n#3000400\n0&\n"}) {
        EXPECT_TRUE(body.contains(QLatin1String(pulse))) << pulse;
    }
    EXPECT_EQ(body.count(QLatin1String("\n1&\n")), 4) << "three clicks and one press";
}

// Without a circuit the dump still follows the chip, and a run that ends on --until closes the
// dump at that instant.
TEST_F(RunnerTest, WaveformWithoutACircuitEndsWithTheRun)
{
    const QString vcd = Temp.filePath("chip.vcd");
    const RunOutput run =
        Run({Hex("eeprom_write"), "--clock", "0.0004", "--until", "5", "--vcd", vcd});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QFile file(vcd);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(file.readAll());
    // bsf; clrf TRISB; bcf; clrf PORTB; clrf index: TRISB changes after the second step, 20 ms.
    EXPECT_TRUE(text.contains("#20000000\nb00000000 /\n")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("#50000000\n")) << text.toStdString();
}

// The chip model: --model and a scenario's model: choose it, the silicon model's JSON gains the
// cycles, and a program that uses what the simple model leaves out gets one note on stderr.
TEST_F(RunnerTest, TheChipModelIsChosenPerRunAndTheSimpleModelNotesItsGaps)
{
    // MOVLW 20 / MOVWF FSR / MOVWF INDF / GOTO 3: the silicon model writes 20 to register 20.
    const QString source = Write("indirect.asm", "        list p=16f84\n        org 0\n"
                                                 "        movlw 0x20\n        movwf 4\n"
                                                 "        movwf 0\nloop:   goto loop\n        end\n");
    const RunOutput simple = Run({source, "--steps", "4", "--json"});
    ASSERT_EQ(simple.ExitCode, 0) << simple.Err.toStdString();
    EXPECT_EQ(simple.Err.count("note: "), 1) << simple.Err.toStdString();
    EXPECT_TRUE(simple.Err.contains("INDF")) << simple.Err.toStdString();
    EXPECT_FALSE(simple.Out.contains("\"cycles\"")) << "the simple model's JSON is as before";

    const RunOutput silicon = Run({source, "--steps", "5", "--json", "--model", "silicon"});
    ASSERT_EQ(silicon.ExitCode, 0) << silicon.Err.toStdString();
    EXPECT_FALSE(silicon.Err.contains("note: "));
    EXPECT_TRUE(silicon.Out.contains("\"instructions\":4,\"cycles\":5,"))
        << silicon.Out.toStdString();

    const QString scenario = Write("silicon.yaml", "model: silicon\nsteps:\n  - run: 10 steps\n"
                                                   "  - expect-register: {address: 0x20, value: 0x20}\n");
    const RunOutput played = Run({source, "--scenario", scenario});
    EXPECT_EQ(played.ExitCode, 0) << played.Out.toStdString() << played.Err.toStdString();
    EXPECT_FALSE(played.Err.contains("note: ")) << "the scenario runs the silicon model";

    const RunOutput bad = Run({source, "--model", "exact"});
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_TRUE(bad.Err.contains("--model needs simple or silicon")) << bad.Err.toStdString();
}

} // namespace
