// The speed reading from measured time.
#include "speed_reading.h"

#include "run_control.h"

#include <algorithm>

namespace velostra {

int MeasuredSpeedPercent(int64_t executed, int instructionsPerSec, int64_t runningMs)
{
    if (executed <= 0 || instructionsPerSec <= 0 || runningMs <= 0) {
        return 0;
    }
    const int64_t nominal = static_cast<int64_t>(instructionsPerSec) * runningMs;
    return static_cast<int>(executed * 100 * 1000 / nominal);
}

std::string SpeedReadingText(int percent, bool interrupted)
{
    if (interrupted) {
        return "Emulation Speed: " + std::to_string(percent) + "%";
    }
    return SpeedText(percent);
}

int32_t ExecutedSince(int count, int lastCount)
{
    // The wrapped difference read as signed: forward progress within one reading is far below
    // 2^31 instructions, so a negative value means the count restarted.
    return static_cast<int32_t>(static_cast<uint32_t>(count) - static_cast<uint32_t>(lastCount));
}

void TSpeedReading::RunStarted(int64_t nowMs)
{
    if (RunStartMs < 0) {
        RunStartMs = nowMs;
    }
    Interrupted = true;
}

void TSpeedReading::RunStopped(int64_t nowMs)
{
    if (RunStartMs >= 0) {
        RunningMs += nowMs - RunStartMs;
        RunStartMs = -1;
        Interrupted = true;
    }
}

void TSpeedReading::CountRestarted(int countBefore, int countAfter)
{
    const auto executed = static_cast<uint32_t>(countBefore) - static_cast<uint32_t>(LastCount);
    LastCount = static_cast<int>(static_cast<uint32_t>(countAfter) - executed);
}

std::string TSpeedReading::Read(int count, int instructionsPerSec, int64_t nowMs)
{
    const int32_t executed = ExecutedSince(count, LastCount);
    LastCount = count;
    int64_t running = RunningMs;
    if (RunStartMs >= 0) {
        running += nowMs - RunStartMs;
        RunStartMs = nowMs;
    }
    if (executed > 0 && instructionsPerSec > 0) {
        const int64_t standingMs = (int64_t{executed} * 1000 + instructionsPerSec - 1) /
                                   instructionsPerSec;
        running = std::max(running, standingMs);
    }
    const int percent = MeasuredSpeedPercent(executed, instructionsPerSec, running);
    const std::string text = SpeedReadingText(percent, Interrupted);
    RunningMs = 0;
    Interrupted = false;
    return text;
}

} // namespace velostra
