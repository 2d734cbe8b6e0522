// The speed reading from measured time: instructions executed over the time the emulation was
// actually running in the reading window, against the nominal rate. Free of Qt.
#pragma once

#include <cstdint>
#include <string>

namespace velostra {

// Percentage of the nominal rate: `executed` instructions in `runningMs` of running time at a
// nominal `instructionsPerSec`, truncated. 0 when nothing ran or the nominal rate is 0.
int MeasuredSpeedPercent(int64_t executed, int instructionsPerSec, int64_t runningMs);

// The status text: with the slow note as SpeedText gives it, or without any note when the
// reading window held a start, stop, pause, halt, reset or breakpoint.
std::string SpeedReadingText(int percent, bool interrupted);

} // namespace velostra
