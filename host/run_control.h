// Run control decisions, free of Qt: which run commands a command enables, the batch executed
// per tick at each clock setting, and the status bar texts.
#pragma once

#include <cstdint>
#include <string>

namespace velostra {

constexpr int TickPeriodMs = 50;
constexpr int InstructionsPerTickAt4MHz = 50000;
constexpr int SpeedReadingIntervalMs = 1000;
// Below this percentage of the nominal rate the speed reading adds the slow-emulation note.
constexpr int SlowEmulationLimitPercent = 96;

// The commands that change which run commands are enabled. Load is a program load.
enum class TRunCommand { Load, Start, Step, Pause, Halt, Reset };

// Enabled state of the five run commands (toolbar button and menu item together).
struct TRunControls {
    bool Start = false;
    bool Step = false;
    bool Pause = false;
    bool Halt = false;
    bool Reset = false;
    bool operator==(const TRunControls&) const = default;
};

// What `command` leaves enabled, given what was enabled before it. No command disables Start,
// and nothing disables Halt once Start enabled it (a load leaves Halt as it was).
TRunControls ControlsAfter(TRunCommand command, TRunControls before);

// Instructions per tick: clockFactor x 50000 as the nearest whole number, at least 1.
int BatchSize(double clockFactor);

// Nominal figures computed from the batch size and the tick period, as the status bar shows them.
double NominalClockMHz(int batch, int tickPeriodMs);
int NominalInstructionsPerSec(int batch, int tickPeriodMs);

// "Clock MHz: 4", "Clock MHz: 0.0004": the value in its shortest general decimal form.
std::string ClockText(double clockMHz);
// "Instructions/sec: 1000000".
std::string InstructionsText(int instructionsPerSec);

// Percentage of the nominal rate executed since the last reading, truncated. The instruction
// count wraps, so the difference is taken modulo 2^32; a count that went back (a new program
// reset the chip) or a nominal rate of 0 reads as 0.
int SpeedPercent(int count, int lastCount, int instructionsPerSec);
// "Emulation Speed: 42%  (Slow Emulation, try lower clock speed)" for 1..95, else "...: 96%".
std::string SpeedText(int percent);

// What a run of steps did: how many executed, and whether it ended with the PC on the address
// it was to stop at (that instruction not executed) or because an observer asked it to.
struct TBatchResult {
    int Executed = 0;
    bool AtBreakpoint = false;
    bool StopRequested = false; // an observer asked the run to end
};

} // namespace velostra
