// Plug-in discovery: splash lines in listing order, binding, indexes and glyph choice, run in a
// temporary plugins/ folder made current.
#include "plugin_loader.h"

#include "run_directory.h"

#include <QWidget>

#include <memory>
#include <stdexcept>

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
