// The six clock speeds of the run, as the window's clock menu offers them: the MHz figure a user
// types, the clock factor that sets the batch size, and the simulated time of one step (four
// clock periods) in whole nanoseconds.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velostra {

struct TClockSpeed {
    const char* MHzText;
    double ClockFactor;
    long long StepNs;
};

inline constexpr std::array<TClockSpeed, 6> ClockSpeeds = {{{"10", 2.5, 400},
                                                            {"4", 1.0, 1000},
                                                            {"0.4", 0.1, 10000},
                                                            {"0.04", 0.01, 100000},
                                                            {"0.004", 0.001, 1000000},
                                                            {"0.0004", 0.0001, 10000000}}};

inline constexpr int DefaultClockSpeed = 0; // 10 MHz

// The entry of ClockSpeeds whose MHz value `text` spells ("4", "0.40", "4e-4"), or -1.
int ClockSpeedIndex(std::string_view text);

// Simulated time in milliseconds, shortest exact form: "5.0004 ms", "0 ms", "1000 ms".
std::string MillisecondsText(long long nanoseconds);

} // namespace velostra
