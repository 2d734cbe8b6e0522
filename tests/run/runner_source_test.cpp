// velostra-run on a program as written: an assembly source assembled on the way, a HEX file with
// its .cod, labels for --until (checked against gpvc's symbol table), the steps that name symbols
// or watch pins, their errors before anything runs, and the lcov coverage of a fixture whose dead
// routine stays at count 0 (rendered by genhtml).
#include "run_fixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>
#include <vector>

namespace {

const QString AsmDir = QStringLiteral(VELOSTRA_RUN_ASM_DIR);
const QString AssembledDir = QStringLiteral(VELOSTRA_RUN_ASSEMBLED_DIR);
const QString FixtureAsm = AsmDir + "/coverage_main.asm";
const QString FixtureHex = AssembledDir + "/coverage_main.hex";
const QString FixtureCod = AssembledDir + "/coverage_main.cod";

// An lcov tracefile: per source file name, its DA counts by line and its LF and LH.
struct TLcovFile {
    std::map<int, long long> Counts;
    int Found = -1;
    int Hit = -1;
    bool operator==(const TLcovFile&) const = default;
};
using TLcov = std::map<QString, TLcovFile>;

TLcov ReadLcov(const QByteArray& text, QStringList& paths)
{
    TLcov lcov;
    TLcovFile* file = nullptr;
    for (const QString& line : QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts)) {
        if (line.startsWith("SF:")) {
            paths << line.mid(3);
            file = &lcov[QFileInfo(line.mid(3)).fileName()];
        } else if (file != nullptr && line.startsWith("DA:")) {
            const QStringList fields = line.mid(3).split(',');
            file->Counts[fields.at(0).toInt()] = fields.at(1).toLongLong();
        } else if (file != nullptr && line.startsWith("LF:")) {
            file->Found = line.mid(3).toInt();
        } else if (file != nullptr && line.startsWith("LH:")) {
            file->Hit = line.mid(3).toInt();
        }
    }
    return lcov;
}

// The fixture's counts after 30 steps: clrf, movlw, movwf once; call, decfsz, incf, return three
// times; the loop's goto twice (the third decfsz skips it); done the 13 steps left; dead never.
TLcov FixtureCounts(long long runs)
{
    return {{"coverage_main.asm",
             {{{14, runs},
               {15, runs},
               {16, runs},
               {17, 3 * runs},
               {18, 3 * runs},
               {19, 2 * runs},
               {20, 13 * runs},
               {22, 3 * runs},
               {23, 3 * runs}},
              9,
              9}},
            {"coverage_routines.inc", {{{3, 0}, {4, 0}, {5, 0}}, 3, 0}}};
}

using SourceRunTest = RunFolderTest;

TEST_F(SourceRunTest, CoverageCountsEveryLineThatMadeAnInstruction)
{
    const QString twice = Write("twice/a.yaml", "steps:\n  - run: 30 steps\n");
    Write("twice/b.yaml", "steps:\n  - run: 30 steps\n");
    struct Case {
        const char* name;
        QStringList args;
        QString sourceFolder; // where the SF paths point
        long long runs;
    };
    const Case cases[] = {
        {"source, assembled on the way", {FixtureAsm, "--steps", "30"}, AsmDir, 1},
        {"HEX with its .cod beside it", {FixtureHex, "--steps", "30"}, AssembledDir, 1},
        {"HEX with the .cod named",
         {FixtureHex, "--symbols", FixtureCod, "--steps", "30"},
         AssembledDir,
         1},
        {"summed over two scenarios",
         {FixtureHex, "--scenario", QFileInfo(twice).path()},
         AssembledDir,
         2},
        {"summed over two workers",
         {FixtureHex, "--scenario", QFileInfo(twice).path(), "--jobs", "2"},
         AssembledDir,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString info = Temp.filePath("run.info");
        QFile::remove(info);
        const RunOutput run = Run(c.args + QStringList{"--coverage", info});
        ASSERT_LE(run.ExitCode, 0) << run.Err.toStdString();
        // The summary goes to stderr; stdout keeps the run's own report.
        EXPECT_EQ(run.Err, QStringLiteral("lines executed: 9 of 12 (75.0%)\n"));
        EXPECT_TRUE(run.Out.startsWith(c.runs == 1 ? "PC 006" : "PASS a (30 steps"))
            << run.Out.toStdString();
        QStringList paths;
        EXPECT_EQ(ReadLcov(Read(info), paths), FixtureCounts(c.runs));
        EXPECT_EQ(paths, (QStringList{c.sourceFolder + "/coverage_main.asm",
                                      c.sourceFolder + "/coverage_routines.inc"}));
    }
}

TEST_F(SourceRunTest, GenhtmlRendersTheCoverage)
{
    const QString genhtml = QStringLiteral(VELOSTRA_GENHTML);
    if (genhtml.isEmpty()) {
        GTEST_FAIL() << "genhtml (Debian package lcov) was not found at configure time";
    }
    const QString info = Temp.filePath("run.info");
    const RunOutput run = Run({FixtureAsm, "--steps", "30", "--coverage", info});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QProcess render;
    render.setWorkingDirectory(Temp.path());
    render.start(genhtml, {"--quiet", "--output-directory", "html", info});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    // The source pages show each line's count: the dead routine's three lines are not hit.
    const QString pages = Temp.filePath("html/" + QFileInfo(AsmDir).fileName());
    const QString routines = QString::fromUtf8(Read(pages + "/coverage_routines.inc.gcov.html"));
    const QString main = QString::fromUtf8(Read(pages + "/coverage_main.asm.gcov.html"));
    EXPECT_EQ(routines.count("class=\"lineNoCov\""), 3);
    EXPECT_TRUE(routines.contains(QRegularExpression("lineNoCov\">\\s+0 : dead:")));
    EXPECT_EQ(main.count("class=\"lineCov\""), 9);
    EXPECT_TRUE(main.contains(QRegularExpression("lineCov\">\\s+13 : done:")));
}

// The address gpvc's symbol table gives each label: "done = 6, type = address".
std::map<QString, int> GpvcLabels(const QString& cod)
{
    const QString gpvc = QStringLiteral(VELOSTRA_GPVC);
    std::map<QString, int> labels;
    if (gpvc.isEmpty()) {
        ADD_FAILURE() << "gpvc (Debian package gputils) was not found at configure time";
        return labels;
    }
    QProcess process;
    process.start(gpvc, {"-s", cod});
    EXPECT_TRUE(process.waitForFinished(30000));
    const QRegularExpression entry(QStringLiteral("^(\\w+) = ([0-9a-f]+), type = address"));
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = entry.match(line.trimmed());
        if (match.hasMatch()) {
            labels[match.captured(1)] = match.captured(2).toInt(nullptr, 16);
        }
    }
    return labels;
}

TEST_F(SourceRunTest, UntilStopsAtALabelWhereGpvcPutsIt)
{
    const std::map<QString, int> labels = GpvcLabels(FixtureCod);
    ASSERT_EQ(labels.size(), 5u) << "start, again, done, bump, dead";
    // Each label the program reaches after a step, from the HEX with its .cod and from the
    // source; the steps taken to get there fix which arrival stopped the run.
    struct Case {
        const char* label;
        int steps;
    };
    const Case cases[] = {{"again", 3}, {"bump", 4}, {"done", 17}};
    for (const QString& program : {FixtureHex, FixtureAsm}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(program.toStdString() + " --until " + c.label);
            const RunOutput run = Run({program, "--until", c.label});
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            EXPECT_TRUE(run.Out.startsWith(
                QString("PC %1 ").arg(labels.at(c.label), 3, 16, QLatin1Char('0')).toUpper()))
                << run.Out.toStdString();
            EXPECT_TRUE(run.Out.contains(QString("Steps %1 ").arg(c.steps)));
        }
    }
}

// A name that is no hex address needs the program's labels; one that is also hex digits must
// not change meaning silently; a .cod must belong to the program.
TEST_F(SourceRunTest, SymbolFaultsStopTheRunBeforeItStarts)
{
    const QString staleHex = Temp.filePath("stale.hex");
    ASSERT_TRUE(QFile::copy(FixtureHex, staleHex));
    ASSERT_TRUE(QFile::copy(RunDir + "/Hex Files/led_chaser.cod", Temp.filePath("stale.cod")));
    const QString lonelyHex = Temp.filePath("lonely.hex");
    ASSERT_TRUE(QFile::copy(FixtureHex, lonelyHex));
    const QString damaged = Write("damaged.cod", "not a cod file");
    const QString symbol = Write("symbol.yaml", "steps:\n  - run: 1ms\n"
                                                "  - expect-register: {symbol: tally, value: 3}\n");
    const QString typo = Write("typo.yaml", "steps:\n  - run: 1ms\n"
                                            "  - expect-register: {symbol: tallly, value: 3}\n");
    const QString noneBeside = "there is no '" + Temp.filePath("lonely.cod") + "' beside '" +
                               lonelyHex + "' (give --symbols FILE.cod, or run the .asm source)";
    const QString otherCode = "'" + Temp.filePath("stale.cod") + "' was not made from '" +
                              staleHex + "': its code differs (assemble the program again)";
    struct Case {
        const char* name;
        QStringList args;
        QString err;
    };
    const Case cases[] = {
        {"a label and a hex address",
         {FixtureHex, "--until", "dead"},
         "velostra-run: --until dead has two readings: the label 'dead' at address 009 and the "
         "hex address DEAD; give the address you mean in hex with 0x, e.g. --until 0x009\n"},
        {"a register is no label",
         {FixtureAsm, "--until", "tally"},
         "velostra-run: --until tally: 'tally' is not a label of the program but the value 0C\n"},
        {"no such label",
         {FixtureAsm, "--until", "finish"},
         "velostra-run: --until finish: the program has no label 'finish'\n"},
        {"a label with a stale .cod beside",
         {staleHex, "--until", "done"},
         "velostra-run: --until done: 'done' is not a hex address, and the program's labels are "
         "unknown: " +
             otherCode + "\n"},
        {"coverage without a .cod",
         {lonelyHex, "--coverage", "c.info"},
         "velostra-run: --coverage needs the program's line table: " + noneBeside + "\n"},
        {"a symbol without a .cod",
         {lonelyHex, "--scenario", symbol},
         symbol + ":3: expect-register symbol 'tally' needs the program's symbols: " + noneBeside +
             "\n"},
        {"an unknown symbol",
         {FixtureAsm, "--scenario", typo},
         typo + ":3: no symbol 'tallly' in the program\n"},
        {"a damaged .cod named",
         {FixtureHex, "--symbols", damaged},
         "velostra-run: '" + damaged + "': shorter than one block, not a COD file\n"},
        {"another program's .cod named",
         {staleHex, "--symbols", Temp.filePath("stale.cod")},
         "velostra-run: " + otherCode + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunOutput run = Run(c.args);
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_EQ(run.Err, c.err);
        EXPECT_EQ(run.Out, "");
    }
    // Without any .cod a name is read as before: hex digits as an address, anything else refused.
    const RunOutput hex = Run({lonelyHex, "--until", "dead", "--steps", "20"});
    EXPECT_EQ(hex.ExitCode, 0) << hex.Err.toStdString();
    EXPECT_TRUE(hex.Out.contains("Steps 20 ")) << hex.Out.toStdString();
    const RunOutput name = Run({lonelyHex, "--until", "done"});
    EXPECT_EQ(name.ExitCode, 2);
    EXPECT_TRUE(name.Err.startsWith("velostra-run: --until needs a hex program address\nUsage: "));
}

TEST_F(SourceRunTest, AssemblerErrorsNameTheirSourceLine)
{
    const QString source = Write("src/broken.asm", "        list    p=16f84\n"
                                                   "        movlw   1\n"
                                                   "        frobnicate 3\n"
                                                   "        goto    nowhere\n"
                                                   "        end\n");
    const RunOutput run = Run({source, "--steps", "5"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    const QStringList lines = run.Err.split('\n', Qt::SkipEmptyParts);
    QStringList errors;
    for (const QString& line : lines) {
        if (line.contains(": error: ")) {
            errors << line.left(line.indexOf(": error: "));
            EXPECT_TRUE(QRegularExpression(" \\[\\d+\\]$").match(line).hasMatch())
                << line.toStdString();
        }
    }
    EXPECT_EQ(errors, (QStringList{source + ":3", source + ":4"}));
    EXPECT_EQ(lines.last(), "velostra-run: gpasm found 2 errors in broken.asm");
}

// The Timer0 example toggles RB0 every 500 steps: 1000 Hz at 4 MHz, 2500 Hz at 10 MHz. wait-pin
// stops at the first toggle, at step 516; expect-frequency measures the 20 ms after it.
TEST_F(SourceRunTest, WaitPinAndFrequencyFollowTheClock)
{
    struct Case {
        const char* clock;
        const char* hz;
        const char* period;
        const char* passLine;
        const char* waitedFor; // RB1 never rises: the wait's timeout, 2 ms
        const char* wrongHz;   // the failure of a check for 1100 Hz
    };
    const Case cases[] = {
        {"4", "1000", "1ms", "PASS square (40516 steps, 40.516 ms)\n",
         ":6: expected RB1=1 within 2 ms (2000 steps), still 0 at 2.516 ms (step 2516)\n",
         ":6: expected RB0 at 1100 Hz within 1% over 20 ms, measured 1000 Hz from 20 rising "
         "edges at 20.516 ms (step 20516)\n"},
        {"10", "2500", "400us", "PASS square (100516 steps, 40.2064 ms)\n",
         ":6: expected RB1=1 within 2 ms (5000 steps), still 0 at 2.2064 ms (step 5516)\n",
         ":6: expected RB0 at 1100 Hz within 1% over 20 ms, measured 2500 Hz from 50 rising "
         "edges at 20.2064 ms (step 50516)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        const QString head = QString("name: square\nclock: %1\nsteps:\n"
                                     "  - wait-pin: {pin: RB0, value: 1, timeout: 1ms}\n"
                                     "  - expect-register: {address: pc, value: 0x00C}\n")
                                 .arg(c.clock);
        const QString pass =
            Write("pass.yaml", (head + QString("  - expect-frequency: {pin: RB0, hz: %1, "
                                               "tolerance: 0.01%, over: 20ms}\n"
                                               "  - expect-frequency: {pin: RB0, period: %2, "
                                               "tolerance: 0%, over: 20ms}\n")
                                           .arg(c.hz, c.period))
                                   .toUtf8());
        const RunOutput passed = Run({ExampleHex("timer_square_wave"), "--scenario", pass});
        EXPECT_EQ(passed.ExitCode, 0) << passed.Err.toStdString();
        EXPECT_EQ(passed.Out, c.passLine);

        const QString wait = Write(
            "wait.yaml", (head + "  - wait-pin: {pin: RB1, value: 1, timeout: 2ms}\n").toUtf8());
        const QString wrong = Write("wrong.yaml", (head + "  - expect-frequency: {pin: RB0, hz: "
                                                          "1100, over: 20ms}\n")
                                                      .toUtf8());
        const QString report = Temp.filePath("report.xml");
        const RunOutput failed = Run({ExampleHex("timer_square_wave"), "--scenario", wait,
                                      "--scenario", wrong, "--junit", report});
        EXPECT_EQ(failed.ExitCode, 1);
        EXPECT_EQ(failed.Out, "FAIL square\nFAIL square\n");
        const QString waitFailure = wait + c.waitedFor;
        const QString wrongFailure = wrong + c.wrongHz;
        EXPECT_EQ(failed.Err, waitFailure + wrongFailure);
        // The JUnit report carries the same messages.
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList messages;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"failure") {
                messages << xml.attributes().value("message").toString() + "\n";
            }
        }
        EXPECT_EQ(messages, (QStringList{waitFailure, wrongFailure}));
    }
}

} // namespace
