// velostra-run with many scenarios: a folder's scenario files in name order, worker processes and
// CI shards giving the serial run's results, one waveform and snapshot per scenario, snapshot
// paths taken from the scenario's folder, and runs without the user's plug-ins.
#include "headless_run.h"
#include "run_fixture.h"

#include <QXmlStreamReader>

#include <tuple>
#include <vector>

namespace {

const QString FixtureHex = QStringLiteral(VELOSTRA_RUN_ASSEMBLED_DIR "/coverage_main.hex");

// A JUnit report's content without its times: the counts and each testcase's name, file and
// failure message.
struct TReport {
    QString Tests;
    QString Failures;
    std::vector<std::tuple<QString, QString, QString>> Cases;
    bool operator==(const TReport&) const = default;
};

TReport ReadReport(const QString& path)
{
    TReport report;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        const auto attribute = [&](const char* name) {
            return xml.attributes().value(QLatin1String(name)).toString();
        };
        if (xml.name() == u"testsuite") {
            report.Tests = attribute("tests");
            report.Failures = attribute("failures");
        } else if (xml.name() == u"testcase") {
            report.Cases.emplace_back(attribute("name"), attribute("classname"), QString());
        } else if (xml.name() == u"failure") {
            std::get<2>(report.Cases.back()) = attribute("message");
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return report;
}

using JobsRunTest = RunFolderTest;

TEST_F(JobsRunTest, WorkersAndShardsGiveTheSerialResults)
{
    // Written out of name order: the folder's files run sorted by name.
    Write("suite/e_dead.yaml", "steps:\n  - run-until: {label: dead, timeout: 100 steps}\n");
    // The first runs longest: workers end out of order, their results still come in file order.
    Write("suite/a_count.yaml", "name: counts three\nsteps:\n  - run: 2s\n"
                                "  - expect-register: {symbol: tally, value: 3}\n");
    Write("suite/c_wrong.yaml", "steps:\n  - run: 30 steps\n"
                                "  - expect-register: {symbol: tally, value: 9}\n");
    Write("suite/b_done.yaml", "steps:\n  - run-until: {label: done, timeout: 100 steps}\n"
                               "  - expect-register: {symbol: rounds, value: 0}\n");
    Write("suite/d_pin.yaml", "steps:\n  - wait-pin: {pin: RB0, value: 1, timeout: 1ms}\n");
    const QString suite = Temp.filePath("suite");
    const auto run = [&](const QString& report, const QStringList& more) {
        return Run(QStringList{FixtureHex, "--scenario", suite, "--junit", Temp.filePath(report)} +
                   more);
    };
    const RunOutput serial = run("serial.xml", {});
    ASSERT_EQ(serial.ExitCode, 1) << serial.Err.toStdString();
    EXPECT_EQ(serial.Out, "PASS counts three (5000000 steps, 2000 ms)\n"
                          "PASS b_done (17 steps, 0.0068 ms)\n"
                          "FAIL c_wrong\nFAIL d_pin\nFAIL e_dead\n");
    const TReport expected = ReadReport(Temp.filePath("serial.xml"));
    ASSERT_EQ(expected.Cases.size(), 5u);
    EXPECT_EQ(std::get<1>(expected.Cases[2]), suite + "/c_wrong.yaml");
    EXPECT_EQ(std::get<2>(expected.Cases[3]),
              suite + "/d_pin.yaml:2: expected RB0=1 within 1 ms (2500 steps), still 0 at 1 ms "
                      "(step 2500)");

    for (const char* jobs : {"2", "5", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        const RunOutput parallel = run("jobs.xml", {"--jobs", jobs});
        EXPECT_EQ(parallel.ExitCode, serial.ExitCode);
        EXPECT_EQ(parallel.Out, serial.Out);
        EXPECT_EQ(parallel.Err, serial.Err);
        EXPECT_EQ(ReadReport(Temp.filePath("jobs.xml")), expected);
    }

    // Shard K of N runs files K, K+N, ... (K from 1); together the shards run the whole list.
    struct Shard {
        QStringList args;
        std::vector<std::size_t> files; // positions in the serial list
        int exitCode;
    };
    const Shard shards[] = {
        {{"--shard", "1/2"}, {0, 2, 4}, 1}, {{"--shard", "2/2", "--jobs", "2"}, {1, 3}, 1},
        {{"--shard", "2/3"}, {1, 4}, 1},    {{"--shard", "1/5"}, {0}, 0},
        {{"--shard", "6/6"}, {}, 0},
    };
    const QStringList serialLines = serial.Out.split('\n', Qt::SkipEmptyParts);
    for (const auto& shard : shards) {
        SCOPED_TRACE(shard.args.join(' ').toStdString());
        const RunOutput part = run("shard.xml", shard.args);
        EXPECT_EQ(part.ExitCode, shard.exitCode) << part.Err.toStdString();
        TReport wanted{QString::number(shard.files.size()), "", {}};
        QString lines;
        int failures = 0;
        for (const std::size_t file : shard.files) {
            wanted.Cases.push_back(expected.Cases[file]);
            lines += serialLines[static_cast<qsizetype>(file)] + "\n";
            failures += std::get<2>(expected.Cases[file]).isEmpty() ? 0 : 1;
        }
        wanted.Failures = QString::number(failures);
        EXPECT_EQ(part.Out, lines);
        EXPECT_EQ(ReadReport(Temp.filePath("shard.xml")), wanted);
    }
}

TEST_F(JobsRunTest, SeveralScenariosWriteAWaveformAndSnapshotEach)
{
    Write("one.yaml", "steps:\n  - run: 1ms\n  - click: {device: 0, x: 12, y: 12}\n"
                      "  - run: 60ms\n");
    Write("two.yaml", "steps:\n  - run: 1ms\n  - click: {device: 2, x: 12, y: 12}\n"
                      "  - run: 60ms\n");
    const QStringList program = {ExampleHex("switch_to_led"),
                                 "--layout",
                                 ExampleLayout("switch_to_led"),
                                 "--scenario",
                                 "one.yaml",
                                 "--scenario",
                                 "two.yaml"};
    ASSERT_TRUE(QDir(Temp.path()).mkpath("serial"));
    ASSERT_TRUE(QDir(Temp.path()).mkpath("workers"));
    const RunOutput serial =
        Run(program + QStringList{"--vcd", "serial/w.vcd", "--snapshot", "serial/s.png"});
    ASSERT_EQ(serial.ExitCode, 0) << serial.Err.toStdString();
    const RunOutput workers = Run(program + QStringList{"--vcd", "workers/w.vcd", "--snapshot",
                                                        "workers/s.png", "--jobs", "2"});
    ASSERT_EQ(workers.ExitCode, 0) << workers.Err.toStdString();
    const QStringList files = {"s-one.png", "s-two.png", "w-one.vcd", "w-two.vcd"};
    EXPECT_EQ(QDir(Temp.filePath("serial")).entryList(QDir::Files), files);
    EXPECT_EQ(QDir(Temp.filePath("workers")).entryList(QDir::Files), files);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray written = Read(Temp.filePath("serial/" + file));
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(written, Read(Temp.filePath("workers/" + file)));
    }
    EXPECT_NE(Read(Temp.filePath("serial/w-one.vcd")), Read(Temp.filePath("serial/w-two.vcd")))
        << "each scenario's own waveform";

    // Two scenario files of the same name would write the same file: refused before anything runs.
    Write("x/same.yaml", "steps:\n  - run: 1ms\n");
    Write("y/same.yaml", "steps:\n  - run: 1ms\n");
    const RunOutput clash = Run(
        {ExampleHex("switch_to_led"), "--scenario", "x", "--scenario", "y", "--vcd", "clash.vcd"});
    EXPECT_EQ(clash.ExitCode, 2);
    EXPECT_EQ(clash.Err, "velostra-run: --vcd: the scenarios 'x/same.yaml' and 'y/same.yaml' would "
                         "both write 'clash-same.vcd': give them different file names\n");
    EXPECT_FALSE(QFile::exists(Temp.filePath("clash-same.vcd")));
}

TEST_F(JobsRunTest, SnapshotPathsAreTakenFromTheScenariosFolder)
{
    ASSERT_TRUE(QDir(Temp.path()).mkpath("suite/pictures"));
    ASSERT_TRUE(QDir(Temp.path()).mkpath("pictures"));
    ASSERT_TRUE(QDir(Temp.path()).mkpath("elsewhere"));
    const QString shot = Write("suite/shot.yaml", "steps:\n  - run: 60ms\n"
                                                  "  - snapshot: pictures/led.png\n");
    const RunOutput run = Run(
        {ExampleHex("led_chaser"), "--layout", ExampleLayout("led_chaser"), "--scenario", shot});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Temp.filePath("suite/pictures/led.png")));
    EXPECT_FALSE(QFile::exists(Temp.filePath("pictures/led.png")));

    // A folder that exists only beside the working folder does not count.
    const QString missing = Write("suite/missing.yaml", "steps:\n  - snapshot: elsewhere/a.png\n");
    const RunOutput refused = Run(
        {ExampleHex("led_chaser"), "--layout", ExampleLayout("led_chaser"), "--scenario", missing});
    EXPECT_EQ(refused.ExitCode, 2);
    EXPECT_EQ(refused.Err, missing + ":2: cannot write snapshot 'elsewhere/a.png': folder "
                                     "'elsewhere' does not exist\n");
}

TEST_F(JobsRunTest, UserPluginsAreLoadedUnlessLeftOut)
{
    const QString broken = Write("xdg/velostra/plugins/broken.so", "not a library");
    const QStringList args = {ExampleHex("led_chaser"), "--layout", ExampleLayout("led_chaser"),
                              "--steps", "10"};
    const RunOutput loaded = Run(args);
    EXPECT_EQ(loaded.ExitCode, 0);
    EXPECT_EQ(loaded.Err, "velostra-run: " + broken + " not loaded\n");
    const RunOutput leftOut = Run(args + QStringList{"--no-user-plugins"});
    EXPECT_EQ(leftOut.ExitCode, 0);
    EXPECT_EQ(leftOut.Err, "");
    EXPECT_EQ(leftOut.Out, loaded.Out);
}

TEST_F(JobsRunTest, AFolderWithoutScenariosIsRefused)
{
    ASSERT_TRUE(QDir(Temp.path()).mkpath("empty"));
    Write("empty/notes.txt", "no scenarios here");
    const RunOutput run = Run({FixtureHex, "--scenario", "empty"});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "velostra-run: the scenario folder 'empty' holds no *.yaml files\n");
}

TEST(ParseRunArguments, ReadsTheSourceAndScenarioListOptions)
{
    velostra::RunOptions options;
    std::string error;
    ASSERT_TRUE(velostra::ParseRunArguments({"p.hex", "--scenario", "suite", "--jobs", "4",
                                             "--shard", "2/3", "--no-user-plugins", "--coverage",
                                             "c.info", "--symbols", "p.cod", "--vcd", "w.vcd"},
                                            options, error))
        << error;
    EXPECT_EQ((std::tuple{options.Jobs, options.ShardIndex, options.ShardCount}),
              (std::tuple{4, 2, 3}));
    EXPECT_TRUE(options.NoUserPlugins);
    EXPECT_EQ(options.CoveragePath, "c.info");
    EXPECT_EQ(options.SymbolsPath, "p.cod");

    // A source has labels: a name is kept for them, with its hex reading when it has one.
    ASSERT_TRUE(velostra::ParseRunArguments({"p.asm", "--until", "face"}, options, error));
    EXPECT_EQ((std::tuple{options.UntilAddress, options.UntilLabel}),
              (std::tuple{0xFACE, std::string("face")}));
    ASSERT_TRUE(velostra::ParseRunArguments({"p.asm", "--until", "wait_loop"}, options, error));
    EXPECT_EQ((std::tuple{options.UntilAddress, options.UntilLabel}),
              (std::tuple{-1, std::string("wait_loop")}));
    ASSERT_TRUE(velostra::ParseRunArguments({"p.asm", "--until", "0x1F"}, options, error));
    EXPECT_EQ((std::tuple{options.UntilAddress, options.UntilLabel}),
              (std::tuple{0x1F, std::string()}));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* error;
    };
    const char* const jobsMessage = "--jobs needs a whole number of worker processes from 1 to 256";
    const char* const shardMessage =
        "--shard needs K/N, the K-th of N shares (1 <= K <= N), e.g. 2/4";
    const Case cases[] = {
        {"no workers", {"p.hex", "--scenario", "s", "--jobs", "0"}, jobsMessage},
        {"too many workers", {"p.hex", "--scenario", "s", "--jobs", "257"}, jobsMessage},
        {"shard 0", {"p.hex", "--scenario", "s", "--shard", "0/2"}, shardMessage},
        {"shard past the count", {"p.hex", "--scenario", "s", "--shard", "3/2"}, shardMessage},
        {"shard without count", {"p.hex", "--scenario", "s", "--shard", "2"}, shardMessage},
        {"jobs without scenarios",
         {"p.hex", "--jobs", "2"},
         "--jobs and --shard need --scenario: they share out the scenarios"},
        {"symbols of a source",
         {"p.asm", "--symbols", "p.cod"},
         "--symbols does not go with an assembly source: gpasm makes its symbols"},
        {"a label without symbols",
         {"nowhere.hex", "--until", "start"},
         "--until needs a hex program address"},
        {"neither hex nor a name",
         {"p.asm", "--until", "12-4"},
         "--until needs a hex program address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(velostra::ParseRunArguments(c.args, options, error));
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
