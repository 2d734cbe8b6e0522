// The frequency display's counting on plain values: level changes seen on the pin, and the text
// a count of changes in one batch reads as.
#pragma once

#include <limits>
#include <string>

namespace velostra::freq_display {

// The host runs twenty batches a second and redraws the display after each one.
constexpr int BatchesPerSecond = 20;

struct EdgeCounter {
    int EdgeCount = 0; // level changes since the last reading
    int LastLevel = 0; // level after the last counted change
    bool operator==(const EdgeCounter&) const = default;
};

// Counts a change when value goes to 1 from a low last level or to 0 from a high one; writes of
// the level already held count nothing. The count saturates instead of overflowing.
inline EdgeCounter CountLevel(EdgeCounter counter, int value)
{
    if ((value == 1 && counter.LastLevel == 0) || (value == 0 && counter.LastLevel != 0)) {
        if (counter.EdgeCount < std::numeric_limits<int>::max()) {
            ++counter.EdgeCount;
        }
        counter.LastLevel = value;
    }
    return counter;
}

// Full periods in one batch times the batches per second. A count too large for the result (the
// display not read for a very long time) reads as the largest whole figure an int holds.
inline int FrequencyHz(int edgeCount)
{
    constexpr int MaxPeriods = std::numeric_limits<int>::max() / BatchesPerSecond;
    const int periods = edgeCount / 2;
    return (periods < MaxPeriods ? periods : MaxPeriods) * BatchesPerSecond;
}

// "N Hz", or "< 20 Hz" when no full period arrived.
inline std::string FrequencyText(int hertz)
{
    if (hertz != 0) {
        return std::to_string(hertz) + " Hz";
    }
    return "< " + std::to_string(BatchesPerSecond) + " Hz";
}

} // namespace velostra::freq_display
