// Plug-in discovery: splash lines in listing order, binding, indexes and glyph choice, run in a
// temporary plugins/ folder made current, with the user's plug-in folder beside it.
#include "plugin_loader.h"

#include "run_directory.h"

#include <QWidget>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>

// Splash lines print as text when an expectation fails.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

struct TButton {
    int Index = -1;
    QString Name;
    QImage Glyph;
};

struct TDiscovery {
    std::vector<TCreatePluginObjectFunc> CreateFuncs;
    std::vector<TGetPluginInfoFunc> InfoFuncs;
    QStringList Lines;
    std::vector<TButton> Buttons;

    void Run()
    {
        velostra::LoadPlugins(
            CreateFuncs, InfoFuncs, [this](const QString& line) { Lines << line; },
            [this](int index, const QString& name, const QImage& glyph) {
                Buttons.push_back({index, name, glyph});
            });
    }
};

QStringList ListingOrder()
{
    return QDir(QStringLiteral("plugins"), QStringLiteral("*.so"), QDir::Unsorted, QDir::Files)
        .entryList();
}

QColor FirstImageColor(const QImage& strip) { return strip.pixelColor(1, 1); }

} // namespace

TEST(LoadPlugins, WritesOneLinePerLibraryInListingOrder)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/known.so");
    run.CopyFile(FIXTURE_NO_EXPORTS_PATH, "plugins/no_exports.so");
    run.WriteFile("plugins/not_a_library.so", "this is text, not a shared library\n");
    run.WriteFile("plugins/readme.txt", "ignored: does not match the pattern\n");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);

    TDiscovery discovery;
    discovery.Run();

    QStringList expected;
    for (const QString& name : ListingOrder()) {
        if (name == "known.so") {
            expected << "Plugin:Fixture Known";
        } else if (name == "not_a_library.so") {
            expected << "plugins/not_a_library.so not loaded";
        }
    }
    EXPECT_EQ(discovery.Lines, expected);

    // The good plug-in is index 0 whatever its place in the listing.
    ASSERT_EQ(discovery.Buttons.size(), 1u);
    EXPECT_EQ(discovery.Buttons[0].Index, 0);
    EXPECT_EQ(discovery.Buttons[0].Name, "Fixture Known");
    ASSERT_EQ(discovery.CreateFuncs.size(), 1u);
    ASSERT_EQ(discovery.InfoFuncs.size(), 1u);
    EXPECT_EQ(discovery.InfoFuncs[0]().Id, "FixtureKnown");

    // The bound entry point creates a device on the given parent.
    QWidget parent;
    std::unique_ptr<TPlugin> device(discovery.CreateFuncs[0](&parent));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Panel->parentWidget(), &parent);
    device->SetPin(0, 1);
    EXPECT_EQ(device->GetPin(0), 1);
}

TEST(LoadPlugins, IndexesCountBoundPluginsOnly)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/a.so");
    run.CopyFile(FIXTURE_UNKNOWN_PATH, "plugins/b.so");
    run.CopyFile(FIXTURE_NO_EXPORTS_PATH, "plugins/c.so");
    run.WriteFile("plugins/d.so", "");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);

    TDiscovery discovery;
    discovery.Run();

    ASSERT_EQ(discovery.Buttons.size(), 2u);
    ASSERT_EQ(discovery.InfoFuncs.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(discovery.Buttons[i].Index, i);
        EXPECT_EQ(discovery.Buttons[i].Name.toStdString(), discovery.InfoFuncs[i]().Name);
    }
    EXPECT_EQ(discovery.Lines.size(), 3); // two bound, one not loaded, none for c.so
}

TEST(LoadPlugins, NoPluginsFound)
{
    struct Case {
        const char* name;
        bool removeFolder;
        const char* strayFile;
    };
    const Case cases[] = {{"empty folder", false, nullptr},
                          {"no folder", true, nullptr},
                          {"only other files", false, "plugins/device.dll"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRunDirectory run;
        if (c.removeFolder) {
            QDir().rmdir(QStringLiteral("plugins"));
        }
        if (c.strayFile != nullptr) {
            run.WriteFile(c.strayFile, "x");
        }
        TDiscovery discovery;
        discovery.Run();
        EXPECT_EQ(discovery.Lines, QStringList{"No Plugins Found"});
        EXPECT_TRUE(discovery.Buttons.empty());
        EXPECT_TRUE(discovery.CreateFuncs.empty());
    }
}

TEST(LoadPlugins, GlyphIsNamedAfterTheIdElseUnknown)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/fixture_known.so");
    run.CopyFile(FIXTURE_UNKNOWN_PATH, "plugins/fixture_unknown.so");
    run.WriteGlyph("plugins/FixtureKnown.bmp", Qt::blue);
    // Named after the library file, not the Id: not used.
    run.WriteGlyph("plugins/fixture_unknown.bmp", Qt::green);
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);

    TDiscovery discovery;
    discovery.Run();

    ASSERT_EQ(discovery.Buttons.size(), 2u);
    for (const TButton& button : discovery.Buttons) {
        SCOPED_TRACE(button.Name.toStdString());
        const QColor expected = button.Name == "Fixture Known" ? QColor(Qt::blue) : QColor(Qt::red);
        EXPECT_EQ(FirstImageColor(button.Glyph), expected);
    }
}

TEST(LoadPlugins, UnreadableGlyphIsAnErrorNamingTheFile)
{
    struct Case {
        const char* name;
        const char* badGlyph; // written as text, or nothing when null
        const char* expectedFile;
    };
    const Case cases[] = {
        {"no unknown glyph", nullptr, "plugins/unknown.bmp"},
        {"own glyph not a bitmap", "plugins/FixtureUnknown.bmp", "plugins/FixtureUnknown.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRunDirectory run;
        run.CopyFile(FIXTURE_UNKNOWN_PATH, "plugins/fixture_unknown.so");
        if (c.badGlyph != nullptr) {
            run.WriteFile(c.badGlyph, "not a bitmap");
            run.WriteGlyph("plugins/unknown.bmp", Qt::red);
        }
        TDiscovery discovery;
        try {
            discovery.Run();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.expectedFile), std::string::npos)
                << error.what();
        }
        EXPECT_TRUE(discovery.Lines.isEmpty());
    }
}

namespace {

// Loads with the given run directory (empty: the current directory) and returns the splash lines.
QStringList LinesOf(TDiscovery& discovery, const QString& runDir = QString())
{
    velostra::LoadPlugins(
        discovery.CreateFuncs, discovery.InfoFuncs,
        [&discovery](const QString& line) { discovery.Lines << line; },
        [&discovery](int index, const QString& name, const QImage& glyph) {
            discovery.Buttons.push_back({index, name, glyph});
        },
        runDir);
    return discovery.Lines;
}

// The lines expected for the files of a folder in its listing order, from a table of file name
// to line (files without a line leave none).
QStringList InListingOrder(const QString& dir, const std::map<QString, QString>& lineOf)
{
    QStringList lines;
    for (const QString& name :
         QDir(dir, QStringLiteral("*.so"), QDir::Unsorted, QDir::Files | QDir::System)
             .entryList()) {
        const auto it = lineOf.find(name);
        if (it != lineOf.end()) {
            lines << it->second;
        }
    }
    return lines;
}

} // namespace

// A junk bad.so beside a real libbad.so: the junk file is reported, the real one bound once.
TEST(LoadPlugins, LoadsExactlyTheFileFound)
{
    TRunDirectory run;
    run.WriteFile("plugins/bad.so", "junk, not a library\n");
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/libbad.so");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);

    TDiscovery discovery;
    const QStringList lines = LinesOf(discovery);

    EXPECT_EQ(lines,
              InListingOrder(QStringLiteral("plugins"), {{"bad.so", "plugins/bad.so not loaded"},
                                                         {"libbad.so", "Plugin:Fixture Known"}}));
    EXPECT_EQ(discovery.CreateFuncs.size(), 1u);
}

// Special files never reach the library loader (a FIFO would block start-up in it); a name that
// is listed but is not a regular file after resolving links is reported like a non-library.
TEST(LoadPlugins, OnlyRegularFilesAreLoaded)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/good.so");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);
    ASSERT_EQ(mkfifo(QFile::encodeName(run.Path() + "/fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(run.Path() + "/fifo", run.Path() + "/plugins/fifo_link.so"));
    ASSERT_EQ(mkfifo(QFile::encodeName(run.Path() + "/plugins/fifo.so").constData(), 0600), 0);
    ASSERT_TRUE(QDir(run.Path()).mkpath("plugins/folder.so"));
    ASSERT_TRUE(
        QFile::link(run.Path() + "/plugins/folder.so", run.Path() + "/plugins/dir_link.so"));
    ASSERT_TRUE(QFile::link(run.Path() + "/missing", run.Path() + "/plugins/dangling.so"));
    // A link to a real library is loaded through the link.
    ASSERT_TRUE(QFile::link(run.Path() + "/plugins/good.so", run.Path() + "/plugins/good_link.so"));

    TDiscovery discovery;
    const QStringList lines = LinesOf(discovery);

    const QStringList listed =
        QDir(QStringLiteral("plugins"), QStringLiteral("*.so"), QDir::Unsorted, QDir::Files)
            .entryList();
    std::map<QString, QString> lineOf = {{"good.so", "Plugin:Fixture Known"},
                                         {"good_link.so", "Plugin:Fixture Known"}};
    for (const char* special : {"fifo_link.so", "fifo.so", "dangling.so"}) {
        if (listed.contains(special)) {
            lineOf[special] = QStringLiteral("plugins/%1 not loaded").arg(special);
        }
    }
    EXPECT_TRUE(listed.contains("fifo_link.so")) << "a link to a FIFO is reported";
    EXPECT_FALSE(listed.contains("folder.so"));
    EXPECT_FALSE(listed.contains("dir_link.so"));
    EXPECT_EQ(lines, InListingOrder(QStringLiteral("plugins"), lineOf));
    EXPECT_EQ(discovery.CreateFuncs.size(), 2u);
}

// Bundled plug-ins first, then the user's, each folder in listing order; indexes run on across
// both. A user plug-in's glyph is <Id>.bmp beside its library, else the bundled unknown glyph;
// a user file that is not a library is reported by its full path.
TEST(LoadPlugins, UserFolderFollowsTheBundledOne)
{
    TRunDirectory run;
    run.MakeUserPlugins();
    const QString user = TRunDirectory::UserPlugins();
    run.CopyFile(FIXTURE_UNKNOWN_PATH, "plugins/bundled.so");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);
    run.WriteGlyph("plugins/FixtureKnown.bmp", Qt::yellow); // bundled folder: not the user's glyph
    run.CopyFile(FIXTURE_KNOWN_PATH, user + "/known.so");
    run.CopyFile(FIXTURE_UNKNOWN_PATH, user + "/same_id.so");
    run.CopyFile(FIXTURE_NO_EXPORTS_PATH, user + "/no_exports.so");
    run.WriteFile(user + "/junk.so", "junk");
    run.WriteGlyph(user + "/FixtureKnown.bmp", Qt::blue);
    run.WriteGlyph(user + "/unknown.bmp", Qt::green); // only the bundled unknown glyph counts

    TDiscovery discovery;
    const QStringList lines = LinesOf(discovery);

    const QString userPath = run.Path() + '/' + user;
    QStringList expected{"Plugin:Fixture Unknown"};
    expected << InListingOrder(user, {{"known.so", "Plugin:Fixture Known"},
                                      {"same_id.so", "Plugin:Fixture Unknown"},
                                      {"junk.so", userPath + "/junk.so not loaded"}});
    EXPECT_EQ(lines, expected);

    ASSERT_EQ(discovery.InfoFuncs.size(), 3u);
    ASSERT_EQ(discovery.Buttons.size(), 3u);
    for (size_t i = 0; i < discovery.Buttons.size(); ++i) {
        const TButton& button = discovery.Buttons[i];
        SCOPED_TRACE(button.Name.toStdString());
        EXPECT_EQ(button.Index, static_cast<int>(i));
        EXPECT_EQ(button.Name.toStdString(), discovery.InfoFuncs[i]().Name);
        const QColor expectedGlyph =
            button.Name == "Fixture Known" ? QColor(Qt::blue) : QColor(Qt::red);
        EXPECT_EQ(FirstImageColor(button.Glyph), expectedGlyph);
    }
    // The user's plug-in with a bundled Id comes after the bundled one, so a layout file naming
    // that Id binds to the user's (the last matching Id wins).
    std::vector<int> sameId;
    for (size_t i = 0; i < discovery.InfoFuncs.size(); ++i) {
        if (discovery.InfoFuncs[i]().Id == "FixtureUnknown") {
            sameId.push_back(static_cast<int>(i));
        }
    }
    ASSERT_EQ(sameId.size(), 2u);
    EXPECT_EQ(sameId[0], 0);
}

// "No Plugins Found" only when neither folder holds a library file; a missing user folder is
// skipped without a word.
TEST(LoadPlugins, NoPluginsFoundCountsBothFolders)
{
    struct Case {
        const char* name;
        const char* bundledFile; // copied from the known fixture, or nothing
        bool makeUserFolder;
        const char* userFile;
        QStringList lines;
    };
    const Case cases[] = {
        {"only the user's plug-in", nullptr, true, "known.so", {"Plugin:Fixture Known"}},
        {"both folders empty", nullptr, true, nullptr, {"No Plugins Found"}},
        {"no user folder", "known.so", false, nullptr, {"Plugin:Fixture Known"}},
        {"no folder at all", nullptr, false, nullptr, {"No Plugins Found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRunDirectory run;
        run.WriteGlyph("plugins/unknown.bmp", Qt::red);
        if (c.bundledFile != nullptr) {
            run.CopyFile(FIXTURE_KNOWN_PATH, QStringLiteral("plugins/") + c.bundledFile);
        }
        if (c.makeUserFolder) {
            run.MakeUserPlugins();
        }
        if (c.userFile != nullptr) {
            run.CopyFile(FIXTURE_KNOWN_PATH, TRunDirectory::UserPlugins() + '/' + c.userFile);
        }
        TDiscovery discovery;
        EXPECT_EQ(LinesOf(discovery), c.lines);
    }
}

// A run directory given by path is used whatever the current directory; splash lines keep the
// plugins/ prefix and the glyphs come from that run directory.
TEST(LoadPlugins, RunDirectoryGivenByPath)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/known.so");
    run.CopyFile(FIXTURE_UNKNOWN_PATH, "plugins/unknown_id.so");
    run.WriteFile("plugins/junk.so", "junk");
    run.WriteGlyph("plugins/FixtureKnown.bmp", Qt::blue);
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);
    const QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));

    TDiscovery discovery;
    const QStringList lines = LinesOf(discovery, run.Path());

    EXPECT_EQ(lines,
              InListingOrder(run.Path() + "/plugins", {{"known.so", "Plugin:Fixture Known"},
                                                       {"unknown_id.so", "Plugin:Fixture Unknown"},
                                                       {"junk.so", "plugins/junk.so not loaded"}}));
    ASSERT_EQ(discovery.Buttons.size(), 2u);
    for (const TButton& button : discovery.Buttons) {
        SCOPED_TRACE(button.Name.toStdString());
        EXPECT_EQ(FirstImageColor(button.Glyph),
                  button.Name == "Fixture Known" ? QColor(Qt::blue) : QColor(Qt::red));
    }
}

TEST(UserPluginFolder, FollowsXdgDataHome)
{
    struct Case {
        const char* name;
        const char* dataHome; // null: unset
        const char* expected; // "~" stands for the home folder
    };
    const Case cases[] = {{"set", "/srv/data", "/srv/data/velostra/plugins"},
                          {"trailing slash", "/srv/data/", "/srv/data/velostra/plugins"},
                          {"unset", nullptr, "~/.local/share/velostra/plugins"},
                          {"empty", "", "~/.local/share/velostra/plugins"},
                          {"relative is ignored", "data", "~/.local/share/velostra/plugins"}};
    TRunDirectory run; // restores XDG_DATA_HOME afterwards
    const QByteArray previousHome = qgetenv("HOME");
    qputenv("HOME", "/home/tester");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dataHome == nullptr) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", c.dataHome);
        }
        EXPECT_EQ(velostra::UserPluginFolder(),
                  QString::fromLatin1(c.expected).replace('~', "/home/tester"));
    }
    qputenv("HOME", previousHome);
}

// A user folder that is the bundled folder under another name is not scanned a second time.
TEST(LoadPlugins, UserFolderThatIsTheBundledOneIsScannedOnce)
{
    TRunDirectory run;
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/known.so");
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);
    ASSERT_TRUE(QDir(run.Path()).mkpath("data/velostra"));
    ASSERT_TRUE(
        QFile::link(run.Path() + "/plugins", run.Path() + '/' + TRunDirectory::UserPlugins()));

    TDiscovery discovery;
    EXPECT_EQ(LinesOf(discovery), QStringList{"Plugin:Fixture Known"});
    EXPECT_EQ(discovery.CreateFuncs.size(), 1u);
}

namespace {

// Runs discovery on another thread; should it block in a read of /proc/kmsg, a line written to
// the kernel log (root only) lets that read return, and the test fails instead of hanging.
bool DiscoverWithin(TDiscovery& discovery, std::chrono::seconds limit)
{
    auto done = std::async(std::launch::async, [&discovery] { LinesOf(discovery); });
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
        std::ofstream("/dev/kmsg") << "velostra host_tests: releasing a blocked read\n";
    }
    return false;
}

} // namespace

// Empty files and files of the kernel's file systems (which claim to be regular) are never
// opened, as libraries or as glyphs, wherever a link leads: /proc/kmsg would block start-up.
TEST(LoadPlugins, EmptyAndKernelFilesAreNeverOpened)
{
    struct Case {
        const char* name;
        const char* libraryTarget; // a link plugins/bad.so -> target; null: an empty bad.so
        const char* glyphTarget;   // a link plugins/FixtureKnown.bmp -> target; null: empty
    };
    const Case cases[] = {
        {"empty files", nullptr, nullptr},
        {"the kernel log", "/proc/kmsg", "/proc/kmsg"},
        {"a process map", "/proc/self/maps", "/proc/self/maps"},
        {"a sysfs attribute", "/sys/kernel/uevent_seqnum", "/sys/kernel/uevent_seqnum"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRunDirectory run;
        run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/known.so");
        run.WriteGlyph("plugins/unknown.bmp", Qt::red);
        const auto place = [&run](const char* target, const QString& relative) {
            if (target == nullptr) {
                run.WriteFile(relative, "");
            } else {
                ASSERT_TRUE(QFile::link(QString::fromLatin1(target), run.Path() + '/' + relative));
            }
        };
        place(c.libraryTarget, QStringLiteral("plugins/bad.so"));
        place(c.glyphTarget, QStringLiteral("plugins/FixtureKnown.bmp"));

        TDiscovery discovery;
        ASSERT_TRUE(DiscoverWithin(discovery, std::chrono::seconds(10))) << "blocked in a read";
        EXPECT_EQ(discovery.Lines, InListingOrder(QStringLiteral("plugins"),
                                                  {{"known.so", "Plugin:Fixture Known"},
                                                   {"bad.so", "plugins/bad.so not loaded"}}));
        ASSERT_EQ(discovery.Buttons.size(), 1u);
        EXPECT_EQ(FirstImageColor(discovery.Buttons[0].Glyph), QColor(Qt::red))
            << "the unknown glyph stands in";
    }
}
