// Run control decisions and the instruction batch.
#include "run_control.h"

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
    // The wrapped difference read as signed: forward progress within one second is far below
    // 2^31 instructions, so a negative value means the count restarted.
    const auto delta =
        static_cast<int32_t>(static_cast<uint32_t>(count) - static_cast<uint32_t>(lastCount));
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

TBatchResult RunBatch(CPicEmu& emu, TPortWatch& watch, const std::vector<TJoin>& joins, int batch,
                      int breakpoint)
{
    // The emulator runs until the first step after which the port check would find a change,
    // the PC is on the breakpoint, or the batch is done; the steps in between would have found
    // nothing. With no joins a pass changes nothing, so only the last step's ports matter.
    TBatchResult result;
    while (result.Executed < batch) {
        const int left = batch - result.Executed;
        result.Executed += joins.empty()
                               ? emu.Run(left, breakpoint)
                               : emu.Run(left, breakpoint, watch.LastPortA, watch.LastPortB);
        PropagateIfPortsChanged(emu, watch, joins);
        if (emu.GetPC() == breakpoint) {
            result.AtBreakpoint = true;
            break;
        }
    }
    return result;
}

} // namespace velostra
