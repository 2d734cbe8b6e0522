// The program as it ships: a main window built in the real run directory, with the eight bundled
// plug-ins, their glyphs, the move icon, an example program and its example layout.
#include "hex_file.h"
#include "pic_emu.h"
#include "window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

class BundledRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        PreviousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(VELOSTRA_RUN_DIR)));
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(&Dialogs);
        Form = std::make_unique<TForm1>(Dialogs, nullptr);
    }
    void TearDown() override
    {
        Form.reset();
        static_cast<velostra::TApplication*>(QCoreApplication::instance())->SetDialogs(nullptr);
        QDir::setCurrent(PreviousDir);
    }

    // The pins the program drives into the devices: bit k set when device k's pin 0 reads 1.
    int LitDevices() const
    {
        int lit = 0;
        for (size_t k = 0; k < Form->Sim->Devices().size(); ++k) {
            if (Form->Sim->Devices()[k]->GetPin(0) == 1) {
                lit |= 1 << k;
            }
        }
        return lit;
    }

    // A real mouse press or release on the control at the middle of a device's panel.
    static void SendMouse(TPlugin& device, QEvent::Type type)
    {
        QWidget* control = device.Panel->childAt(device.Width / 2, device.Height / 2);
        ASSERT_NE(control, nullptr);
        const QPointF at =
            control->mapFrom(device.Panel, QPoint(device.Width / 2, device.Height / 2));
        QMouseEvent event(type, at, control->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(control, &event);
    }
    static void Click(TPlugin& device)
    {
        SendMouse(device, QEvent::MouseButtonPress);
        SendMouse(device, QEvent::MouseButtonRelease);
    }

    QString PreviousDir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TForm1> Form;
};

TEST_F(BundledRunTest, EveryBundledPluginGetsAButtonWithItsGlyph)
{
    const std::set<QString> expected = {"Yellow LED",        "Green LED",     "Binary Switch",
                                        "Spring Switch",     "7-Seg Display", "Hex Switch",
                                        "Frequency Display", "Screen"};
    std::set<QString> hints;
    for (QToolButton* button : Form->PluginButtons) {
        hints.insert(button->toolTip());
        EXPECT_FALSE(button->icon().isNull()) << button->toolTip().toStdString();
    }
    EXPECT_EQ(hints, expected);
    EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(BundledRunTest, LedChaserRunsOnItsExampleLayout)
{
    Dialogs.OpenAnswers.push_back(QStringLiteral("Hex Files/led_chaser.hex"));
    Form->LoadHexFile();
    Dialogs.OpenAnswers.push_back(QStringLiteral("Layouts/led_chaser.pel"));
    Form->LoadLayout();
    ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    ASSERT_GE(Form->Sim->Devices().size(), 8u);
    ASSERT_FALSE(Form->Sim->Joins().empty());

    Form->btnStartClick();
    std::set<int> patterns;
    for (int tick = 0; tick < 40; ++tick) {
        Form->EmuTick();
        patterns.insert(LitDevices());
    }
    Form->btnPauseClick();
    // The lit LED moves along the row: within two seconds of simulated time each of the eight
    // LEDs is the lit one in turn, never two at once and never none at a tick's end.
    EXPECT_EQ(patterns, (std::set<int>{0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}));
}

// The Timer0 example on its layout: RB0 drives the frequency display and an LED; at 4 MHz the
// display reads the square wave's 1000 Hz, and at 10 MHz 2500 Hz.
TEST_F(BundledRunTest, TimerSquareWaveShowsItsFrequency)
{
    Dialogs.OpenAnswers.push_back(QStringLiteral("Hex Files/timer_square_wave.hex"));
    Form->LoadHexFile();
    Dialogs.OpenAnswers.push_back(QStringLiteral("Layouts/timer_square_wave.pel"));
    Form->LoadLayout();
    ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    ASSERT_EQ(Form->Sim->Devices().size(), 2u);
    ASSERT_EQ(Form->Sim->Joins().size(), 2u);
    auto* label = qobject_cast<QLabel*>(Form->Sim->Devices()[0]->ControlList->at(0));
    ASSERT_NE(label, nullptr);

    Form->btnStartClick();
    for (int tick = 0; tick < 3; ++tick) {
        Form->EmuTick();
    }
    EXPECT_EQ(label->text(), QStringLiteral("1000 Hz"));
    Form->N2501Click();
    Form->EmuTick();
    EXPECT_EQ(label->text(), QStringLiteral("2500 Hz"));
    Form->btnPauseClick();
}

// Clicks far shorter than a tick still reach the program: each press of the spring switch on
// RB0/INT is on the pin for a step, so the interrupt counts every one.
TEST_F(BundledRunTest, ButtonCounterCountsClicksShorterThanATick)
{
    Dialogs.OpenAnswers.push_back(QStringLiteral("Hex Files/button_counter.hex"));
    Form->LoadHexFile();
    Dialogs.OpenAnswers.push_back(QStringLiteral("Layouts/button_counter.pel"));
    Form->LoadLayout();
    ASSERT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().Text.toStdString();
    ASSERT_EQ(Form->Sim->Devices()[0]->Info.Id, "SpringSwitch-QVX-1.0");

    constexpr int Count = 0x0C;
    Form->btnStartClick();
    Form->EmuTick();
    for (int click = 1; click <= 3; ++click) {
        Click(*Form->Sim->Devices()[0]);
        Form->EmuTick();
        EXPECT_EQ(Form->Sim->Emu->GetFileRegister(Count), click);
    }
    Form->btnPauseClick();
    // The four LEDs on RA0-RA3 show the count, 3.
    EXPECT_EQ(LitDevices(), 0b00110);
}

// Two clicks on a binary switch with no step between them: the chip reads 1 for one step, then
// 0. The program copies PORTA to 0x20, 0x21 and 0x22 on consecutive reads.
TEST_F(BundledRunTest, TwoQuickClicksOnABinarySwitchAreOneStepHighThenLow)
{
    const std::vector<std::string> program = {
        "0805", "00A0", "0805", "00A1", "0805", "00A2", "2806"}; // MOVF 5,W / MOVWF ... / GOTO 6
    velostra::LoadProgramIntoEmu(program, *Form->Sim->Emu);
    const int plugin = Form->Sim->PluginFor("BinarySwitch-QVX-1.0");
    ASSERT_GE(plugin, 0);
    TPlugin* device = Form->Sim->PlaceDevice(plugin, 100, 200);
    Form->Sim->AddJoin(0, device, 0); // RA0, an input after reset

    Click(*device);
    Click(*device);
    EXPECT_EQ(device->GetPin(0), 0);
    Form->Sim->RunBatch(2, -1); // MOVF reads 1; MOVWF stores it while RA0 takes the 0
    Form->Sim->RunBatch(4, -1);
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x20), 1);
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x21), 0);
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x22), 0);
    EXPECT_FALSE(Form->Sim->HasPendingInput());

    // Paused, the Step command takes the queued changes one step at a time too.
    Form->Sim->Emu->Reset();
    Click(*device);
    Click(*device);
    Form->btnStepClick();
    Form->btnStepClick();
    Form->btnStepClick();
    Form->btnStepClick();
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x20), 1);
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x21), 0);
}

} // namespace
