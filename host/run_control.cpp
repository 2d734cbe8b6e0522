// Run control decisions.
#include "run_control.h"

#include "speed_reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velostra {

TRunControls ControlsAfter(TRunCommand command, TRunControls before)
{
    TRunControls after = before;
    switch (command) {
    case TRunCommand::Load: // Halt keeps its state
        after.Start = true;
        after.Step = true;
        after.Pause = false;
        after.Reset = false;
        break;
    case TRunCommand::Start:
        after.Pause = true;
        after.Reset = true;
        after.Halt = true;
        after.Step = false;
        break;
    case TRunCommand::Pause:
        after.Step = true;
        break;
    case TRunCommand::Halt:
        after.Step = true;
        after.Pause = false;
        after.Reset = false;
        break;
    case TRunCommand::Step:
    case TRunCommand::Reset:
        break;
    }
    return after;
}

int BatchSize(double clockFactor)
{
    const long batch = std::lround(clockFactor * InstructionsPerTickAt4MHz);
    return static_cast<int>(std::clamp<long>(batch, 1, InstructionsPerTickAt4MHz * 1000L));
}

double NominalClockMHz(int batch, int tickPeriodMs)
{
    // One instruction takes four clock periods.
    return static_cast<double>(NominalInstructionsPerSec(batch, tickPeriodMs)) * 4.0 / 1000000.0;
}

int NominalInstructionsPerSec(int batch, int tickPeriodMs)
{
    const int ticksPerSec = 1000 / tickPeriodMs;
    return ticksPerSec * batch;
}

std::string ClockText(double clockMHz)
{
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.15g", clockMHz);
    return std::string("Clock MHz: ") + figure;
}

std::string InstructionsText(int instructionsPerSec)
{
    return "Instructions/sec: " + std::to_string(instructionsPerSec);
}

int SpeedPercent(int count, int lastCount, int instructionsPerSec)
{
    const int32_t delta = ExecutedSince(count, lastCount);
    if (delta <= 0 || instructionsPerSec <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<int64_t>(delta) * 100 / instructionsPerSec);
}

std::string SpeedText(int percent)
{
    std::string text = "Emulation Speed: " + std::to_string(percent) + "%";
    if (percent >= 1 && percent < SlowEmulationLimitPercent) {
        text += "  (Slow Emulation, try lower clock speed)";
    }
    return text;
}

} // namespace velostra
