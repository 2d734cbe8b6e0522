// The installed program: the main window built in an installed run directory (lib/velostra of a
// temporary prefix) with the example LED bar plug-in built against the installed SDK and
// installed into a temporary per-user plug-in folder (XDG_DATA_HOME). Also the choice of run
// directory an installed copy makes at start-up.
#include "window_fixture.h"

#include "layout_geometry.h"
#include "splash_window.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr const char* LedBarName = "LED Bar";
constexpr const char* LedBarId = "LEDBar8-Example-1.0";
constexpr int LedBarPins = 8;
constexpr int RB0 = 5; // chip pin index of RB0 (RA0-RA4 come first)
const velostra::TPoint ImageOffset{3, 15};

velostra::TPoint Centre(const TRect& rect)
{
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
}

class InstalledWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreviousDir = QDir::currentPath();
        PreviousDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", VELOSTRA_TEST_DATA_HOME);
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(VELOSTRA_INSTALLED_RUN_DIR)))
            << "not installed: " VELOSTRA_INSTALLED_RUN_DIR;
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(&Dialogs);
        Form = std::make_unique<TForm1>(Dialogs, &Splash);
        Form->show();
        ProcessEvents();
    }
    void TearDown() override
    {
        Form.reset();
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(nullptr);
        QDir::setCurrent(PreviousDir);
        qputenv("XDG_DATA_HOME", PreviousDataHome);
    }

    QStringList SplashLines() const
    {
        QStringList lines;
        for (int i = 0; i < Splash.lstLoading->count(); ++i) {
            lines << Splash.lstLoading->item(i)->text();
        }
        return lines;
    }

    QString PreviousDir;
    QByteArray PreviousDataHome;
    TScriptedDialogs Dialogs;
    TfrmSplash Splash;
    std::unique_ptr<TForm1> Form;
};

// The user's plug-in follows the eight bundled ones on the splash list and the toolbar, with the
// glyph installed beside it.
TEST_F(InstalledWindowTest, UserPluginGetsItsSplashLineAndToolbarButton)
{
    const QStringList lines = SplashLines();
    ASSERT_EQ(lines.size(), 9) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("Plugin:") + LedBarName);
    const std::set<QString> bundled(lines.begin(), lines.end() - 1);
    EXPECT_EQ(bundled, (std::set<QString>{"Plugin:Yellow LED", "Plugin:Green LED",
                                          "Plugin:Binary Switch", "Plugin:Spring Switch",
                                          "Plugin:7-Seg Display", "Plugin:Hex Switch",
                                          "Plugin:Frequency Display", "Plugin:Screen"}));

    ASSERT_EQ(Form->PluginButtons.size(), 9u);
    QToolButton* button = Form->PluginButtons.back();
    EXPECT_EQ(button->toolTip(), LedBarName);
    // The LED bar glyph: its first LED is lit red on silver, unlike the unknown glyph.
    const QImage normal = button->icon().pixmap(24, 24).toImage();
    ASSERT_FALSE(normal.isNull());
    EXPECT_EQ(normal.pixelColor(1, 12), QColor(255, 40, 24));
    EXPECT_TRUE(Dialogs.Messages.empty());
}

// The LED bar is placed with its button and a click, joined from RB0-RB7 pin by pin with the
// join tool, and then follows the LED chaser example: each of its LEDs lights in turn.
TEST_F(InstalledWindowTest, LedBarIsPlacedJoinedAndFollowsTheChaser)
{
    Form->PluginButtons.back()->click();
    ProcessEvents();
    Form->imgLayoutMouseDown(100, 300);
    Form->imgLayoutMouseUp(100, 300);
    ASSERT_EQ(Form->Sim->Devices().size(), 1u);
    TPlugin* bar = Form->Sim->Devices()[0].get();
    EXPECT_EQ(bar->Info.Id, LedBarId);
    ASSERT_EQ(bar->GetNumPins(), LedBarPins);

    Form->btnJoin->click();
    ProcessEvents();
    const velostra::TPoint barAt = velostra::DeviceImagePosition(*bar, ImageOffset);
    for (int pin = 0; pin < LedBarPins; ++pin) {
        const velostra::TPoint from = Centre(velostra::ChipPinStub(RB0 + pin));
        const velostra::TPoint to = Centre(velostra::DevicePinStub(barAt, pin));
        Form->imgLayoutMouseDown(from.X, from.Y);
        Form->imgLayoutMouseMove(to.X, to.Y);
        Form->imgLayoutMouseUp(to.X, to.Y);
    }
    ASSERT_EQ(Form->Sim->Joins().size(), static_cast<size_t>(LedBarPins));
    for (int pin = 0; pin < LedBarPins; ++pin) {
        SCOPED_TRACE(pin);
        EXPECT_EQ(Form->Sim->Joins()[static_cast<size_t>(pin)].ChipPin->Index, RB0 + pin);
        EXPECT_EQ(Form->Sim->Joins()[static_cast<size_t>(pin)].Plugin, bar);
        EXPECT_EQ(Form->Sim->Joins()[static_cast<size_t>(pin)].Pin, pin);
    }

    Dialogs.OpenAnswers.push_back(QStringLiteral("Hex Files/led_chaser.hex"));
    Form->LoadHexFile();
    ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    Form->btnStartClick();
    std::set<int> patterns;
    for (int tick = 0; tick < 40; ++tick) {
        Form->EmuTick();
        int lit = 0;
        for (int pin = 0; pin < LedBarPins; ++pin) {
            lit |= bar->GetPin(pin) << pin;
        }
        patterns.insert(lit);
    }
    Form->btnPauseClick();
    EXPECT_EQ(patterns, (std::set<int>{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
}

// The example layout and programs open from the installed run directory, which is StartDir.
TEST_F(InstalledWindowTest, OpenDialogsStartInTheInstalledExampleFolders)
{
    Form->LoadHexFile();
    EXPECT_EQ(QDir(Dialogs.LastInitialDir).canonicalPath(),
              QDir(QStringLiteral(VELOSTRA_INSTALLED_RUN_DIR "/Hex Files")).canonicalPath());
}

TEST(ChooseRunDirectory, KeepsTheCurrentFolderUnlessOnlyTheProgramsFolderHasPlugins)
{
    struct Case {
        const char* name;
        bool currentHasPlugins;
        bool executableHasPlugins;
        bool expectExecutable;
    };
    const Case cases[] = {{"run from the build folder", true, true, false},
                          {"installed, started elsewhere", false, true, true},
                          {"plugins only here", true, false, false},
                          {"plugins nowhere", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir current;
        const QTemporaryDir executable;
        if (c.currentHasPlugins) {
            ASSERT_TRUE(QDir(current.path()).mkdir("plugins"));
        }
        if (c.executableHasPlugins) {
            ASSERT_TRUE(QDir(executable.path()).mkdir("plugins"));
        }
        EXPECT_EQ(velostra::ChooseRunDirectory(current.path(), executable.path()),
                  c.expectExecutable ? executable.path() : current.path());
    }
}

} // namespace
