// The speed reading from measured time.
#include "speed_reading.h"

#include "run_control.h"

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

} // namespace velostra
