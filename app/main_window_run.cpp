// TForm1: run control (the tick, the five run commands, the speed reading) and pin propagation
// between the emulator and the placed devices. Everything runs on the window thread: the tick is
// a QTimer, so a batch never overlaps a command or a layout edit.
#include "main_window.h"

#include "pic_emu.h"

#include <chrono>

namespace {
QString ToQString(const std::string& text) { return QString::fromStdString(text); }
} // namespace

void TForm1::CreateRunTimers()
{
    TickTimerId = new QTimer(this);
    TickTimerId->setObjectName(QStringLiteral("TickTimer"));
    TickTimerId->setTimerType(Qt::PreciseTimer);
    TickTimerId->setInterval(TickPeriod);
    connect(TickTimerId, &QTimer::timeout, this, &TForm1::EmuTick);

    TimerEmuSpeed = new QTimer(this);
    TimerEmuSpeed->setObjectName(QStringLiteral("TimerEmuSpeed"));
    TimerEmuSpeed->setInterval(velostra::SpeedReadingIntervalMs);
    connect(TimerEmuSpeed, &QTimer::timeout, this, &TForm1::TimerEmuSpeedTimer);
    TimerEmuSpeed->start();

    MonotonicMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

void TForm1::ApplyRunCommand(velostra::TRunCommand command)
{
    const velostra::TRunControls before{btnStart->isEnabled(), btnStep->isEnabled(),
                                        btnPause->isEnabled(), btnStop->isEnabled(),
                                        btnReset->isEnabled()};
    const velostra::TRunControls after = velostra::ControlsAfter(command, before);
    const std::array<std::pair<QToolButton*, QAction*>, 5> pairs = {{{btnStart, Start1},
                                                                     {btnStep, Step1},
                                                                     {btnPause, Pause1},
                                                                     {btnStop, Stop1},
                                                                     {btnReset, Reset1}}};
    const std::array<bool, 5> enabled = {after.Start, after.Step, after.Pause, after.Halt,
                                         after.Reset};
    for (size_t i = 0; i < pairs.size(); ++i) {
        pairs[i].first->setEnabled(enabled[i]);
        pairs[i].second->setEnabled(enabled[i]);
    }
    // Step Over, Step Out and Run to Cursor go where Step goes.
    for (QAction* item : {StepOver1, StepOut1, RunToCursor1}) {
        item->setEnabled(after.Step);
    }
}

void TForm1::StopTick()
{
    TickTimerId->stop();
    SpeedReading.RunStopped(MonotonicMs());
    // A temporary stop (Step Over, Step Out, Run to Cursor) lasts one run.
    TemporaryStop.reset();
}

void TForm1::EmuTick()
{
    const int batch = Sim->BatchSize();
    const velostra::TBatchResult result = Sim->RunBatch(TickBatch(batch), Breakpoint);
    if (result.AtBreakpoint || result.StopRequested) {
        btnPauseClick();
        ShowDown(btnPause);
    }
    UpdateDevices();
    ShowSourceLine();

    ClockMHz = velostra::NominalClockMHz(batch, TickPeriod);
    InstructionsPerSec = velostra::NominalInstructionsPerSec(batch, TickPeriod);
    StatusPanels[0]->setText(ToQString(velostra::ClockText(ClockMHz)));
    StatusPanels[1]->setText(ToQString(velostra::InstructionsText(InstructionsPerSec)));
}

void TForm1::TimerEmuSpeedTimer()
{
    StatusPanels[2]->setText(
        ToQString(SpeedReading.Read(ExecutedCount(), InstructionsPerSec, MonotonicMs())));
    UpdateRamWindow();
    UpdateEepromWindow();
}

void TForm1::btnStartClick()
{
    ApplyRunCommand(velostra::TRunCommand::Start);
    // Starting an active timer restarts it, so a second Start never adds a second tick.
    TickTimerId->start();
    SpeedReading.RunStarted(MonotonicMs());
}

void TForm1::btnPauseClick()
{
    ApplyRunCommand(velostra::TRunCommand::Pause);
    StopTick();
    ShowCurrentInstruction();
}

void TForm1::btnStopClick()
{
    ApplyRunCommand(velostra::TRunCommand::Halt);
    StopTick();
    ResetChip();
    Sim->Emu->ClearEeprom();
    Sim->ClearPendingInput();
    UpdateDevices();
    ShowCurrentInstruction();
}

void TForm1::btnResetClick()
{
    SpeedReading.MarkInterrupted();
    ResetChip();
    StopwatchStart = Sim->StepCount();
    HighlightRow = Sim->Emu->GetPC();
    UpdateDevices();
    if (!btnPause->isChecked()) {
        ShowCurrentInstruction();
    }
}

void TForm1::btnStepClick()
{
    Sim->Step();
    UpdateDevices();
    ShowCurrentInstruction();
    UpdateRamWindow();
    btnStep->setChecked(false);
}

void TForm1::ZeroStopwatch()
{
    StopwatchStart = Sim->StepCount();
    UpdateWatchWindow();
}

// The chip's instruction count restarts at 0; the speed reading's previous count moves with it,
// so the next reading still counts every instruction executed since the last one.
void TForm1::ResetChip()
{
    const int countBefore = ExecutedCount();
    Sim->ResetChip();
    SpeedReading.CountRestarted(countBefore, ExecutedCount());
    ShowChipModel();
}

void TForm1::UpdateDevices()
{
    Sim->UpdateDevices();
    // The breakpoint on the PC pauses the run, as reaching it inside a batch does.
    if (Sim->Emu->GetPC() == Breakpoint) {
        btnStart->setChecked(false);
        btnPause->setChecked(true);
        btnPauseClick();
    }
}
