// Clock speed lookup and simulated-time text.
#include "clock_speed.h"

#include <charconv>
#include <cmath>

namespace velostra {

int ClockSpeedIndex(std::string_view text)
{
    double mhz = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), mhz);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return -1;
    }
    for (int i = 0; i < static_cast<int>(ClockSpeeds.size()); ++i) {
        const double speed = ClockSpeeds[static_cast<std::size_t>(i)].ClockFactor * 4.0;
        if (std::fabs(mhz - speed) <= speed * 1e-9) {
            return i;
        }
    }
    return -1;
}

std::string MillisecondsText(long long nanoseconds)
{
    constexpr long long NsPerMs = 1'000'000;
    std::string text = std::to_string(nanoseconds / NsPerMs);
    long long fraction = nanoseconds % NsPerMs;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 6 - digits.size(), '0');
        digits.erase(digits.find_last_not_of('0') + 1);
        text += "." + digits;
    }
    return text + " ms";
}

} // namespace velostra
