// The main window's start-up, toolbar, menus, status bar, resize rule, splash and About box.
#include "window_fixture.h"

#include "about_window.h"
#include "splash_window.h"

#include <QMenuBar>
#include <QTest>

#include <functional>
#include <stdexcept>

TEST_F(WindowTest, ToolbarButtonsHaveHintsAndStartStates)
{
    struct Case {
        const char* name;
        QToolButton* button;
        const char* hint;
        bool enabled;
    };
    const Case cases[] = {{"btnOpenHex", Form->btnOpenHex, "Open Hex", true},
                          {"btnOpenLayout", Form->btnOpenLayout, "Open Layout", true},
                          {"btnSaveLayout", Form->btnSaveLayout, "Save Layout", true},
                          {"btnStart", Form->btnStart, "Start", false},
                          {"btnStep", Form->btnStep, "Step", false},
                          {"btnPause", Form->btnPause, "Pause", false},
                          {"btnStop", Form->btnStop, "Halt", false},
                          {"btnReset", Form->btnReset, "Reset", false},
                          {"btnRAM", Form->btnRAM, "RAM Window", true},
                          {"btnEEPROM", Form->btnEEPROM, "EEPROM Window", true},
                          {"btnArrow", Form->btnArrow, "Select", true},
                          {"btnDelete", Form->btnDelete, "Delete", true},
                          {"btnJoin", Form->btnJoin, "Create Join", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->toolTip(), c.hint);
        EXPECT_EQ(c.button->isEnabled(), c.enabled);
        EXPECT_EQ(c.button->size(), QSize(28, 28));
        EXPECT_TRUE(c.button->autoRaise());
        EXPECT_FALSE(c.button->icon().isNull());
    }
    EXPECT_TRUE(Form->btnArrow->isChecked());
    EXPECT_EQ(Form->windowTitle(), "Velostra v0.4");
    EXPECT_EQ(Form->minimumSize(), QSize(600, 400));
    EXPECT_EQ(Form->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(WindowTest, ToolbarButtonsSitAtTheirLefts)
{
    Form->show();
    ProcessEvents();
    struct Case {
        const char* name;
        QToolButton* button;
        int left;
    };
    // 28-pixel buttons, with a 10-pixel separator after Save Layout, Reset and EEPROM Window;
    // the plug-in buttons follow the last tool.
    const Case cases[] = {{"btnOpenHex", Form->btnOpenHex, 0},
                          {"btnOpenLayout", Form->btnOpenLayout, 28},
                          {"btnSaveLayout", Form->btnSaveLayout, 56},
                          {"btnStart", Form->btnStart, 94},
                          {"btnStep", Form->btnStep, 122},
                          {"btnPause", Form->btnPause, 150},
                          {"btnStop", Form->btnStop, 178},
                          {"btnReset", Form->btnReset, 206},
                          {"btnRAM", Form->btnRAM, 244},
                          {"btnEEPROM", Form->btnEEPROM, 272},
                          {"btnArrow", Form->btnArrow, 310},
                          {"btnDelete", Form->btnDelete, 338},
                          {"btnJoin", Form->btnJoin, 366},
                          {"plug-in", Form->PluginButtons.at(0), 394}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->mapTo(Form->ClientArea, QPoint(0, 0)).x(), c.left);
        EXPECT_TRUE(Form->ToolBar1->rect().contains(c.button->geometry()));
    }
    EXPECT_EQ(Form->ToolBar1->geometry(), QRect(0, 0, Form->ClientArea->width(), 34));
}

TEST_F(WindowTest, MenuItemsCaptionsAndStartStates)
{
    struct Case {
        const char* name;
        QAction* item;
        const char* caption;
        bool enabled;
    };
    const Case cases[] = {{"ClearLayout1", Form->ClearLayout1, "&Clear Layout", true},
                          {"OpenHex1", Form->OpenHex1, "Open &Hex...", true},
                          {"OpenLayout1", Form->OpenLayout1, "&Open Layout...", true},
                          {"SaveLayout1", Form->SaveLayout1, "&Save Layout", true},
                          {"Exit1", Form->Exit1, "E&xit", true},
                          {"Start1", Form->Start1, "&Start", false},
                          {"Step1", Form->Step1, "S&tep", false},
                          {"Pause1", Form->Pause1, "&Pause", false},
                          {"Stop1", Form->Stop1, "&Halt", false},
                          {"Reset1", Form->Reset1, "&Reset", false},
                          {"Arrange1", Form->Arrange1, "&Arrange", true},
                          {"FileRegisters1", Form->FileRegisters1, "&File Registers", true},
                          {"EEPROM1", Form->EEPROM1, "&EEPROM", true},
                          {"Contents1", Form->Contents1, "&Emulator Help...", true},
                          {"About1", Form->About1, "&PIC16F84 Help...", false},
                          {"About2", Form->About2, "&About...", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.item->text(), c.caption);
        EXPECT_EQ(c.item->isEnabled(), c.enabled);
    }

    QStringList menus;
    for (QAction* menu : Form->MainMenu1->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, (QStringList{"&File", "&Emulation", "&Window", "&Help"}));

    QStringList clock;
    QStringList checked;
    for (QAction* item : Form->Speed1->actions()) {
        clock << item->text();
        EXPECT_TRUE(item->isCheckable());
        if (item->isChecked()) {
            checked << item->text();
        }
    }
    EXPECT_EQ(Form->Speed1->title(), "&Clock Speed");
    EXPECT_EQ(clock, (QStringList{"10MHz", "4MHz", "0.4MHz", "0.04MHz", "0.004MHz", "0.0004MHz"}));
    EXPECT_EQ(checked, QStringList{"4MHz"});
}

TEST_F(WindowTest, ClockItemsAreRadioItemsSettingTheFactor)
{
    struct Case {
        const char* name;
        QAction* item;
        double factor;
    };
    const Case cases[] = {{"10MHz", Form->N2501, 2.5},        {"0.4MHz", Form->N501, 0.1},
                          {"0.04MHz", Form->N11, 0.01},       {"0.004MHz", Form->N011, 0.001},
                          {"0.0004MHz", Form->N0011, 0.0001}, {"4MHz", Form->N1001, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.item->trigger();
        ProcessEvents();
        EXPECT_DOUBLE_EQ(Form->Sim->ClockFactor(), c.factor);
        int checkedCount = 0;
        for (QAction* item : Form->Speed1->actions()) {
            checkedCount += item->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(checkedCount, 1);
        EXPECT_TRUE(c.item->isChecked());
    }
}

TEST_F(WindowTest, StatusBarPanelsStartTexts)
{
    ASSERT_EQ(Form->StatusPanels.size(), 3u);
    EXPECT_EQ(Form->StatusPanels[0]->text(), "Clock Mhz:");
    EXPECT_EQ(Form->StatusPanels[1]->text(), "Instructions/sec:");
    EXPECT_EQ(Form->StatusPanels[2]->text(), "Emulation Speed:");
    EXPECT_EQ(Form->StatusPanels[0]->width(), 120);
    EXPECT_EQ(Form->StatusPanels[1]->width(), 170);
}

TEST_F(WindowTest, RunButtonsGroupAllowsAllUpAndOneDown)
{
    for (QToolButton* button : {Form->btnStart, Form->btnStep, Form->btnPause, Form->btnStop}) {
        button->setEnabled(true);
    }
    const auto down = [this] {
        QStringList names;
        for (QToolButton* button : {Form->btnStart, Form->btnStep, Form->btnPause, Form->btnStop}) {
            if (button->isChecked()) {
                names << button->objectName();
            }
        }
        return names;
    };
    Form->btnStart->click();
    EXPECT_EQ(down(), QStringList{"btnStart"});
    Form->btnPause->click();
    EXPECT_EQ(down(), QStringList{"btnPause"});
    Form->btnPause->click();
    EXPECT_EQ(down(), QStringList{});

    // The Emulation menu runs the handler and then shows the button down.
    Form->Stop1->setEnabled(true);
    Form->Stop1->trigger();
    ProcessEvents();
    EXPECT_EQ(down(), QStringList{"btnStop"});
}

TEST_F(WindowTest, ToolGroupKeepsExactlyOneDownAndArmsPlugins)
{
    ASSERT_EQ(Form->PluginButtons.size(), 1u);
    QToolButton* plugin = Form->PluginButtons[0];
    EXPECT_EQ(plugin->toolTip(), "Fixture Known");
    EXPECT_EQ(plugin->size(), QSize(28, 28));
    // Its Id has no bitmap: the unknown glyph (red) is shown.
    EXPECT_EQ(plugin->icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8), QColor(Qt::red));
    ASSERT_EQ(Form->Sim->CreateFuncs().size(), 1u);
    ASSERT_EQ(Form->Sim->InfoFuncs().size(), 1u);
    EXPECT_EQ(Form->SelectedPlugin, -1);

    plugin->click();
    ProcessEvents();
    EXPECT_EQ(Form->SelectedPlugin, 0);
    EXPECT_TRUE(plugin->isChecked());
    EXPECT_FALSE(Form->btnArrow->isChecked());

    plugin->click(); // a down button of this group stays down
    EXPECT_TRUE(plugin->isChecked());

    for (QToolButton* tool : {Form->btnArrow, Form->btnDelete, Form->btnJoin}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        plugin->click();
        ProcessEvents();
        tool->click();
        ProcessEvents();
        EXPECT_EQ(Form->SelectedPlugin, -1);
        EXPECT_TRUE(tool->isChecked());
        EXPECT_FALSE(plugin->isChecked());
    }
}

TEST_F(WindowTest, FormResizeAtMinimumSize)
{
    Form->show();
    Form->resize(600, 400);
    ProcessEvents();
    const int clientWidth = Form->ClientArea->width();
    const int clientHeight = Form->ClientArea->height();
    ASSERT_EQ(clientWidth, 600);
    EXPECT_EQ(Form->grpProgInfo->width(), 329);
    EXPECT_EQ(Form->grpProgInfo->x(), clientWidth - 329);
    EXPECT_EQ(Form->grpLayout->width(), clientWidth - 329 - 1);
    EXPECT_EQ(Form->grpLayout->height(), clientHeight - 54);
    EXPECT_EQ(Form->grpProgInfo->height(), clientHeight - 54);
    EXPECT_EQ(Form->imgLayout->size(),
              QSize(Form->grpLayout->width() - 6, Form->grpLayout->height() - 18));
    EXPECT_EQ(Form->imgLayout->Bitmap().size(), Form->imgLayout->size());
    EXPECT_EQ(Form->gridProgram->height(), Form->grpProgInfo->height() - 32 - 4);
    EXPECT_EQ(Form->StatusBar1->geometry(), QRect(0, clientHeight - 19, clientWidth, 19));

    // The layout was redrawn at the new size: the chip band is black, below it white.
    const QImage& bitmap = Form->imgLayout->Bitmap();
    EXPECT_EQ(bitmap.pixelColor(bitmap.width() - 2, 20), QColor(Qt::black));
    EXPECT_EQ(bitmap.pixelColor(bitmap.width() / 2, bitmap.height() - 2), QColor(Qt::white));
}

TEST_F(WindowTest, ListingHeadingsLineUpWithColumns)
{
    const int widths[] = {20, 40, 80, 120};
    const QLabel* headings[] = {Form->Label5, Form->Label6, Form->Label7, Form->Label8};
    const char* texts[] = {"Brk", "Addr", "Hex", "Asm"};
    int left = Form->gridProgram->x();
    for (int column = 0; column < 4; ++column) {
        SCOPED_TRACE(texts[column]);
        EXPECT_EQ(Form->gridProgram->columnWidth(column), widths[column]);
        EXPECT_EQ(headings[column]->text(), texts[column]);
        EXPECT_EQ(headings[column]->x(), left);
        left += widths[column] + 2;
    }
}

TEST(Startup, SplashListsPluginsAndHidesOnItsTimer)
{
    TRunDirectory run;
    run.WriteGlyph("icons/move.bmp", Qt::darkGray);
    run.WriteGlyph("plugins/unknown.bmp", Qt::red);
    run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/fixture_known.so");
    run.WriteFile("plugins/broken.so", "not a library");
    TScriptedDialogs dialogs;
    TfrmSplash splash;
    splash.show();
    EXPECT_FALSE(splash.Timer1->isActive());

    TForm1 form(dialogs, &splash);
    QStringList lines;
    for (int i = 0; i < splash.lstLoading->count(); ++i) {
        lines << splash.lstLoading->item(i)->text();
    }
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"Plugin:Fixture Known", "plugins/broken.so not loaded"}));
    EXPECT_EQ(form.StartDir, run.Path());

    // Armed as the main window's last step; its first tick hides the splash for good.
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 2000);
    splash.Timer1Timer();
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST(Startup, NoPluginsFoundOnTheSplash)
{
    TRunDirectory run;
    run.WriteGlyph("icons/move.bmp", Qt::darkGray);
    TScriptedDialogs dialogs;
    TfrmSplash splash;
    TForm1 form(dialogs, &splash);
    ASSERT_EQ(splash.lstLoading->count(), 1);
    EXPECT_EQ(splash.lstLoading->item(0)->text(), "No Plugins Found");
    EXPECT_TRUE(form.PluginButtons.empty());
}

TEST(Startup, MissingBitmapEndsStartupNamingTheFile)
{
    struct Case {
        const char* name;
        bool moveIcon;
        bool unknownGlyph;
        const char* missing;
    };
    const Case cases[] = {{"move icon", false, true, "icons/move.bmp"},
                          {"unknown glyph", true, false, "plugins/unknown.bmp"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRunDirectory run;
        if (c.moveIcon) {
            run.WriteGlyph("icons/move.bmp", Qt::darkGray);
        }
        if (c.unknownGlyph) {
            run.WriteGlyph("plugins/unknown.bmp", Qt::red);
        }
        run.CopyFile(FIXTURE_KNOWN_PATH, "plugins/fixture_known.so");
        TScriptedDialogs dialogs;
        try {
            TForm1 form(dialogs, nullptr);
            ADD_FAILURE() << "start-up went on";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.missing), std::string::npos) << error.what();
        }
    }
}

TEST_F(WindowTest, AboutBoxFadesInEachTimeItOpens)
{
    EXPECT_EQ(Form->frmAbout->tmrAbout->interval(), 20);
    EXPECT_TRUE(Form->frmAbout->tmrAbout->isActive());
    // The test drives the ticks itself, so a slow machine cannot slip a real tick in between.
    Form->frmAbout->tmrAbout->stop();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        Form->About2->trigger();
        ProcessEvents();
        ASSERT_TRUE(Form->frmAbout->isVisible());
        EXPECT_EQ(Form->frmAbout->AlphaBlendValue(), 0);
        for (int tick = 0; tick < 24; ++tick) {
            Form->frmAbout->tmrAboutTimer();
        }
        EXPECT_EQ(Form->frmAbout->AlphaBlendValue(), 240);
        Form->frmAbout->tmrAboutTimer(); // 250 jumps to fully opaque
        EXPECT_EQ(Form->frmAbout->AlphaBlendValue(), 255);
        Form->frmAbout->tmrAboutTimer();
        EXPECT_EQ(Form->frmAbout->AlphaBlendValue(), 255);
        Form->frmAbout->btnOK->click();
        EXPECT_FALSE(Form->frmAbout->isVisible());
    }
}

TEST_F(WindowTest, ErrorsEscapingAHandlerAreShownAndTheProgramGoesOn)
{
    struct Case {
        const char* name;
        std::function<void()> handler;
        const char* text;
    };
    const Case cases[] = {{"standard exception",
                           [] { throw std::runtime_error("List index out of bounds"); },
                           "List index out of bounds"},
                          {"any other exception", [] { throw 42; }, "Unknown error"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs.Messages.clear();
        QMetaObject::invokeMethod(Form.get(), c.handler, Qt::QueuedConnection);
        ProcessEvents();
        ASSERT_EQ(Dialogs.Messages.size(), 1u);
        EXPECT_EQ(Dialogs.Messages[0].Text, c.text);
        EXPECT_EQ(Dialogs.Messages[0].Caption, "Error");
    }
    // The window still answers commands.
    Form->About2->trigger();
    ProcessEvents();
    EXPECT_TRUE(Form->frmAbout->isVisible());
}
