// Run control in the main window: ticks driven directly (no waiting on real time), breakpoint
// stops, the five commands and their menu items, the status bar and the speed reading, and
// devices following the port pins during a run.
#include "logging_device.h"
#include "pic_emu.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace {

constexpr int Status = 0x03;
constexpr int PortB = 0x06;
constexpr int TrisB = 0x86;
constexpr int EeData = 0x08;
constexpr int EeAdr = 0x09;
constexpr int EeCon1 = 0x88;
constexpr int EeCon2 = 0x89;
constexpr int Rp0 = 5;
constexpr int Wren = 2;
constexpr int Wr = 1;

constexpr uint16_t Movlw(uint8_t k) { return static_cast<uint16_t>(0x3000 | k); }
constexpr uint16_t Movwf(int f) { return static_cast<uint16_t>(0x0080 | (f & 0x7F)); }
constexpr uint16_t Clrf(int f) { return static_cast<uint16_t>(0x0180 | (f & 0x7F)); }
constexpr uint16_t IncfF(int f) { return static_cast<uint16_t>(0x0A80 | (f & 0x7F)); }
constexpr uint16_t Bsf(int f, int b) { return static_cast<uint16_t>(0x1400 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Bcf(int f, int b) { return static_cast<uint16_t>(0x1000 | b << 7 | (f & 0x7F)); }
constexpr uint16_t Goto(int address) { return static_cast<uint16_t>(0x2800 | address); }

// PORTB as outputs, then PORTB counts up forever in a two-instruction loop at 3-4.
const std::initializer_list<uint16_t> CountLoop = {Bsf(Status, Rp0), Clrf(TrisB), Bcf(Status, Rp0),
                                                   IncfF(PortB), Goto(3)};

// Writes 5A to EEPROM address 0, then loops at 10.
const std::initializer_list<uint16_t> EepromWrite = {
    Movlw(0x5A),   Movwf(EeData), Clrf(EeAdr),   Bsf(Status, Rp0), Bsf(EeCon1, Wren), Movlw(0x55),
    Movwf(EeCon2), Movlw(0xAA),   Movwf(EeCon2), Bsf(EeCon1, Wr),  Goto(10)};

// An Intel HEX image with one record per program word, low byte first.
QByteArray HexImage(std::initializer_list<uint16_t> words)
{
    QByteArray image;
    int address = 0;
    for (const uint16_t word : words) {
        const int bytes[] = {2, (address >> 8) & 0xFF, address & 0xFF, 0, word & 0xFF, word >> 8};
        int sum = 0;
        char record[32];
        std::snprintf(record, sizeof record, ":%02X%04X%02X%02X%02X", bytes[0], address, bytes[3],
                      bytes[4], bytes[5]);
        for (const int b : bytes) {
            sum += b;
        }
        image += record;
        image += QByteArray::number((-sum) & 0xFF, 16).rightJustified(2, '0').toUpper();
        image += "\r\n";
        address += 2;
    }
    image += ":00000001FF\r\n";
    return image;
}

class RunWindowTest : public WindowTest {
protected:
    void LoadProgram(std::initializer_list<uint16_t> words)
    {
        Run.WriteFile(QStringLiteral("program.hex"), HexImage(words));
        Dialogs.OpenAnswers.push_back(Run.Path() + QStringLiteral("/program.hex"));
        Form->LoadHexFile();
        ASSERT_TRUE(Dialogs.Messages.empty());
    }

    // "SsPHR": Start, Step, Pause, Halt, Reset enabled, checked on buttons and menu items alike.
    std::string Enabled() const
    {
        std::string bits;
        const std::pair<QToolButton*, QAction*> pairs[] = {{Form->btnStart, Form->Start1},
                                                           {Form->btnStep, Form->Step1},
                                                           {Form->btnPause, Form->Pause1},
                                                           {Form->btnStop, Form->Stop1},
                                                           {Form->btnReset, Form->Reset1}};
        for (const auto& [button, item] : pairs) {
            EXPECT_EQ(button->isEnabled(), item->isEnabled()) << button->toolTip().toStdString();
            bits += button->isEnabled() ? '1' : '0';
        }
        return bits;
    }

    // Which of Start, Step, Pause, Halt is shown down, or "none".
    std::string Down() const
    {
        for (QToolButton* button : {Form->btnStart, Form->btnStep, Form->btnPause, Form->btnStop}) {
            if (button->isChecked()) {
                return button->toolTip().toStdString();
            }
        }
        return "none";
    }

    int Count() const { return Form->Sim->Emu->GetInstructionCount(); }
    QString Panel(int i) const { return Form->StatusPanels[static_cast<size_t>(i)]->text(); }
    bool Running() const { return Form->TickTimerId->isActive(); }
};

TEST_F(WindowTest, RunTimersAtStartUp)
{
    EXPECT_EQ(Form->TickTimerId->interval(), 50);
    EXPECT_FALSE(Form->TickTimerId->isActive());
    EXPECT_EQ(Form->TimerEmuSpeed->interval(), 1000);
    EXPECT_TRUE(SpeedTimerRanAtStartUp);
    EXPECT_EQ(Form->Sim->ClockFactor(), 1.0);
    EXPECT_TRUE(Form->N1001->isChecked());
}

TEST_F(RunWindowTest, TicksRunTheBatchOfTheClockSettingAndWriteTheStatusBar)
{
    LoadProgram(CountLoop);
    Form->btnStartClick();
    EXPECT_TRUE(Running());
    EXPECT_EQ(Enabled(), "10111");

    struct Case {
        const char* name;
        QAction* item;
        int batch;
        const char* clock;
        const char* rate;
    };
    const Case cases[] = {
        {"4MHz", Form->N1001, 50000, "Clock MHz: 4", "Instructions/sec: 1000000"},
        {"10MHz", Form->N2501, 125000, "Clock MHz: 10", "Instructions/sec: 2500000"},
        {"0.4MHz", Form->N501, 5000, "Clock MHz: 0.4", "Instructions/sec: 100000"},
        {"0.04MHz", Form->N11, 500, "Clock MHz: 0.04", "Instructions/sec: 10000"},
        {"0.004MHz", Form->N011, 50, "Clock MHz: 0.004", "Instructions/sec: 1000"},
        {"0.0004MHz", Form->N0011, 5, "Clock MHz: 0.0004", "Instructions/sec: 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.item->trigger();
        ProcessEvents();
        EXPECT_TRUE(c.item->isChecked());
        const int before = Count();
        Form->EmuTick();
        EXPECT_EQ(Count() - before, c.batch);
        EXPECT_EQ(Panel(0), c.clock);
        EXPECT_EQ(Panel(1), c.rate);
        EXPECT_TRUE(Running());
    }
}

TEST_F(RunWindowTest, DevicesFollowThePortAndRedrawOncePerBatch)
{
    LoadProgram(CountLoop);
    std::string log;
    TPlugin* led = Form->Sim->AdoptDevice(std::make_unique<TLoggingDevice>("led", log));
    Form->Sim->AddJoin(5, led, 0); // RB0
    Form->N0011Click();
    Form->btnStartClick();

    // Steps 1-3 set TRISB to outputs (no port change); step 4 counts PORTB to 1, step 5 jumps.
    // The batch end passes once more and redraws.
    Form->EmuTick();
    EXPECT_EQ(log, "led.SetPin(0,1) led.SetPin(0,1) led.Update ");
    log.clear();
    Form->EmuTick(); // INCF, GOTO, INCF, GOTO, INCF: PORTB 2, 3, 4
    EXPECT_EQ(log, "led.SetPin(0,0) led.SetPin(0,1) led.SetPin(0,0) led.SetPin(0,0) led.Update ");
    EXPECT_EQ(Form->Sim->Emu->GetPortB(), 4);
}

TEST_F(RunWindowTest, BreakpointStopsOnItsAddressAndStartRunsPastIt)
{
    LoadProgram(CountLoop);
    Form->SetBreakpoint(4);
    Form->btnStartClick();
    Form->EmuTick();
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 4);
    EXPECT_EQ(Count(), 4); // the GOTO at 4 has not executed
    EXPECT_FALSE(Running());
    EXPECT_EQ(Down(), "Pause");
    EXPECT_EQ(Enabled(), "11111");
    EXPECT_EQ(Form->HighlightRow, 4);
    EXPECT_EQ(Form->gridProgram->currentRow(), 4);

    // The check follows each step, so the breakpoint instruction itself runs first.
    Form->btnStartClick();
    EXPECT_TRUE(Running());
    Form->EmuTick();
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 4);
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(Form->Sim->Emu->GetPortB(), 2);
    EXPECT_FALSE(Running());
}

TEST_F(RunWindowTest, StepMovesTheHighlightRefreshesRamAndPausesOnAMarkedRow)
{
    LoadProgram({Movlw(0x42), Movwf(0x20), Goto(2)});
    Form->ShowRamWindow();
    Form->btnStep->setChecked(true);
    Form->btnStepClick();
    EXPECT_EQ(Form->HighlightRow, 1);
    EXPECT_EQ(Form->gridProgram->currentRow(), 1);
    EXPECT_EQ(Form->frmFileReg->lblWReg->text(), "42");
    EXPECT_EQ(Down(), "none");
    EXPECT_EQ(Form->StatusPanels[0]->text(), "Clock Mhz:"); // Step leaves the status bar

    Form->SetBreakpoint(2);
    Form->btnStepClick();
    EXPECT_EQ(Form->frmFileReg->grdFileReg->CellText(2, 0), "42");
    EXPECT_EQ(Form->HighlightRow, 2);
    EXPECT_EQ(Down(), "Pause");
    EXPECT_EQ(Enabled(), "11000");
}

TEST_F(RunWindowTest, HaltClearsTheEepromAndResetKeepsIt)
{
    LoadProgram(EepromWrite);
    Form->btnStartClick();
    Form->EmuTick();
    ASSERT_EQ(Form->Sim->Emu->GetEepromByte(0), 0x5A);

    // Reset while running keeps the run going from address 0.
    Form->btnResetClick();
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 0);
    EXPECT_EQ(Form->HighlightRow, 0);
    EXPECT_EQ(Form->Sim->Emu->GetEepromByte(0), 0x5A);
    EXPECT_TRUE(Running());
    EXPECT_EQ(Enabled(), "10111");
    Form->EmuTick();
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 10);

    Form->btnStopClick();
    EXPECT_EQ(Form->Sim->Emu->GetEepromByte(0), 0x00);
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 0);
    EXPECT_EQ(Form->gridProgram->currentRow(), 0);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Enabled(), "11010");
}

TEST_F(RunWindowTest, ResetWhileRunningPausesAtOnceOnABreakpointAtZero)
{
    LoadProgram(CountLoop);
    Form->btnStartClick();
    Form->EmuTick();
    Form->SetBreakpoint(0);
    Form->btnResetClick();
    EXPECT_FALSE(Running());
    EXPECT_EQ(Down(), "Pause");
    EXPECT_EQ(Form->gridProgram->currentRow(), 0);
}

TEST_F(RunWindowTest, MenuItemsAndButtonsRunTheCommandsWithOneTickAtMost)
{
    LoadProgram(CountLoop);
    struct Case {
        const char* name;
        std::function<void()> act;
        bool running;
        const char* down;
        const char* enabled;
    };
    const Case cases[] = {
        {"Start1", [&] { Form->Start1->trigger(); }, true, "Start", "10111"},
        {"Pause1", [&] { Form->Pause1->trigger(); }, false, "Pause", "11111"},
        {"btnStart", [&] { Form->btnStart->click(); }, true, "Start", "10111"},
        {"btnStart again releases it, still one tick", [&] { Form->btnStart->click(); }, true,
         "none", "10111"},
        {"Reset1", [&] { Form->Reset1->trigger(); }, true, "none", "10111"},
        {"Stop1", [&] { Form->Stop1->trigger(); }, false, "Halt", "11010"},
        {"Step1", [&] { Form->Step1->trigger(); }, false, "Halt", "11010"},
        {"btnStep", [&] { Form->btnStep->click(); }, false, "none", "11010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        ProcessEvents();
        EXPECT_EQ(Running(), c.running);
        EXPECT_EQ(Down(), c.down);
        EXPECT_EQ(Enabled(), c.enabled);
    }
    EXPECT_EQ(Form->findChildren<QTimer*>(QStringLiteral("TickTimer")).size(), 1);
}

TEST_F(RunWindowTest, OpeningAProgramWhileRunningStopsTheTick)
{
    LoadProgram(CountLoop);
    Form->btnStartClick();
    LoadProgram(EepromWrite);
    EXPECT_FALSE(Running());
    EXPECT_EQ(Enabled(), "11010");
    EXPECT_EQ(Count(), 0);
}

// The speed reading runs on a clock the test moves: 50 ms per tick.
class SpeedReadingTest : public RunWindowTest {
protected:
    void SetUp() override
    {
        RunWindowTest::SetUp();
        Form->MonotonicMs = [this] { return NowMs; };
        LoadProgram(CountLoop);
        Form->N0011Click(); // 5 per tick, nominal 100 per second
    }
    void Ticks(int count, int msPerTick = 50)
    {
        for (int tick = 0; tick < count; ++tick) {
            NowMs += msPerTick;
            Form->EmuTick();
        }
    }
    QString Reading()
    {
        Form->TimerEmuSpeedTimer();
        return Panel(2);
    }
    int64_t NowMs = 1000000;
};

TEST_F(SpeedReadingTest, ShowsTheSlowNoteOnlyForAWholeSlowSecondOfRunning)
{
    EXPECT_EQ(Reading(), "Emulation Speed: 0%"); // never ran

    Form->btnStartClick();
    Ticks(20);
    EXPECT_EQ(Reading(), "Emulation Speed: 100%") << "a window holding the start has no note";

    Ticks(19);
    NowMs += 50; // one tick's time passes without a tick
    EXPECT_EQ(Reading(), "Emulation Speed: 95%  (Slow Emulation, try lower clock speed)");

    Ticks(20);
    EXPECT_EQ(Reading(), "Emulation Speed: 100%");

    // A timer that fires early measures its own, shorter window.
    Ticks(19);
    NowMs -= 3; // 947 ms
    EXPECT_EQ(Reading(), "Emulation Speed: 100%");
}

TEST_F(SpeedReadingTest, CountsOnlyRunningTimeAndDropsTheNoteAroundStops)
{
    Form->btnStartClick();
    Ticks(20);
    Reading();

    // Paused after a fifth of the second: the reading covers the 200 ms that ran.
    Ticks(4);
    Form->btnPauseClick();
    NowMs += 800;
    EXPECT_EQ(Reading(), "Emulation Speed: 100%");
    NowMs += 1000;
    EXPECT_EQ(Reading(), "Emulation Speed: 0%"); // paused all along

    // Reset, halt and a restart inside a window: the count goes on across the reset, no note.
    Form->btnStartClick();
    Ticks(20);
    Reading();
    Ticks(5);
    Form->btnResetClick();
    Ticks(5, 100);
    EXPECT_EQ(Reading(), "Emulation Speed: 66%");
    Ticks(20);
    Form->btnStopClick();
    Form->btnStartClick();
    Ticks(20);
    EXPECT_EQ(Reading(), "Emulation Speed: 100%");
    Ticks(20);
    EXPECT_EQ(Reading(), "Emulation Speed: 100%");
}

// A batch runs at the start of its tick: a reading window cut short by a pause right after a
// batch still counts the whole time that batch stands for, never more than 100 %.
TEST_F(SpeedReadingTest, APauseRightAfterABatchNeverReadsAboveTheRun)
{
    Form->btnStartClick();
    Ticks(20);
    Reading();
    struct Case {
        const char* name;
        int ticks;
        int pauseAfterMs;
        QString reading;
    };
    const Case cases[] = {{"one batch, paused 10 ms into its tick", 1, 10, "Emulation Speed: 100%"},
                          {"three batches, paused 1 ms after the third", 3, 1, "Emulation Speed: 100%"},
                          {"two batches in 350 ms", 2, 300, "Emulation Speed: 28%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Form->btnStartClick();
        // The first batch runs as the run starts, the others a tick apart.
        Form->EmuTick();
        Ticks(c.ticks - 1);
        NowMs += c.pauseAfterMs;
        Form->btnPauseClick();
        EXPECT_EQ(Reading(), c.reading);
        NowMs += 1000;
        Reading();
    }
}

// A failed Open Hex leaves the chip where it stands, and the listing's current row with it.
TEST_F(RunWindowTest, AFailedOpenKeepsTheCurrentRowOnTheProgramCounter)
{
    LoadProgram(CountLoop);
    for (int step = 0; step < 4; ++step) {
        Form->btnStepClick();
    }
    ASSERT_EQ(Form->Sim->Emu->GetPC(), 4);
    Run.WriteFile(QStringLiteral("broken.hex"), QByteArray(":0200000001\r\n"));
    Dialogs.OpenAnswers.push_back(Run.Path() + QStringLiteral("/broken.hex"));
    Form->LoadHexFile();
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].Text, "Error in Hex File");
    EXPECT_EQ(Form->HighlightRow, 4);
    EXPECT_EQ(Form->ProgramWords.size(), 5u) << "the loaded program's words stay";
    Form->btnStepClick();
    EXPECT_EQ(Form->HighlightRow, Form->Sim->Emu->GetPC());

    Dialogs.Messages.clear();
    Form->LoadHexFile(); // cancelled
    EXPECT_EQ(Form->HighlightRow, Form->Sim->Emu->GetPC());
}

// The debugger keys reach the run commands and are shown in the menus.
TEST_F(RunWindowTest, KeyboardShortcutsRunTheCommands)
{
    LoadProgram(CountLoop);
    Form->show();
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
    ProcessEvents();
    const auto press = [this](QKeyCombination keys) {
        QTest::keyClick(Form.get(), keys.key(), keys.keyboardModifiers());
        ProcessEvents();
    };
    press(QKeyCombination(Qt::Key_F11));
    EXPECT_EQ(Form->Sim->Emu->GetPC(), 1) << "F11 steps";
    press(QKeyCombination(Qt::Key_F5));
    EXPECT_TRUE(Running()) << "F5 starts";
    press(QKeyCombination(Qt::Key_F6));
    EXPECT_FALSE(Running()) << "F6 pauses";
    press(QKeyCombination(Qt::Key_F5));
    press(QKeyCombination(Qt::SHIFT, Qt::Key_F5));
    EXPECT_FALSE(Running()) << "Shift+F5 halts";
    EXPECT_EQ(Down(), "Halt");
    press(QKeyCombination(Qt::CTRL, Qt::Key_1));
    EXPECT_TRUE(Form->N2501->isChecked()) << "Ctrl+1 is 10 MHz";
    press(QKeyCombination(Qt::CTRL, Qt::Key_2));
    EXPECT_TRUE(Form->N1001->isChecked());
    struct Case {
        QAction* item;
        const char* keys;
    };
    const Case cases[] = {{Form->OpenHex1, "Ctrl+O"}, {Form->OpenLayout1, "Ctrl+L"},
                          {Form->SaveLayout1, "Ctrl+S"}, {Form->Start1, "F5"},
                          {Form->Stop1, "Shift+F5"},    {Form->Step1, "F11"},
                          {Form->Pause1, "F6"},         {Form->Reset1, "Ctrl+Shift+F5"},
                          {Form->Contents1, "F1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        EXPECT_EQ(c.item->shortcut().toString(), QString::fromLatin1(c.keys));
    }
}

// The chip model: chosen in the menu, running from the next Reset, shown beside the status
// panels; a program that uses what the simple model leaves out gets a note there.
TEST_F(RunWindowTest, TheChipModelRunsFromTheNextResetAndTheSimpleModelNotesItsGaps)
{
    const QLabel* model = Form->StatusModel;
    LoadProgram({Movlw(0x20), Movwf(0x04), Movwf(0x00), Goto(3)}); // FSR = 20, INDF = W
    EXPECT_EQ(model->text(), "Simple model");
    EXPECT_TRUE(Form->StatusNote->text().contains("INDF")) << Form->StatusNote->text().toStdString();
    EXPECT_EQ(Panel(0), "Clock Mhz:") << "the specified panels keep their texts";

    Form->ModelSilicon1->trigger();
    ProcessEvents();
    EXPECT_EQ(model->text(), "Simple model (Silicon model at the next Reset)");
    for (int step = 0; step < 3; ++step) {
        Form->btnStepClick();
    }
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x20), 0) << "simple: INDF writes nothing";

    Form->btnResetClick();
    EXPECT_EQ(model->text(), "Silicon model");
    for (int step = 0; step < 3; ++step) {
        Form->btnStepClick();
    }
    EXPECT_EQ(Form->Sim->Emu->GetFileRegister(0x20), 0x20) << "silicon: INDF reaches 20";

    LoadProgram({Movlw(0x20), Movwf(0x04), Movwf(0x00), Goto(3)});
    EXPECT_FALSE(Form->StatusNote->text().contains("INDF")) << "no note on the silicon model";
    Form->ModelSimple1->trigger();
    ProcessEvents();
    Form->btnStopClick();
    EXPECT_EQ(model->text(), "Simple model");
}

} // namespace
