// The hex switch's arithmetic on plain values: decimal parsing of the edit's text, the digit it is
// rewritten to, the pins of a value and the end point of the knob's pointer.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velostra::hex_switch {

constexpr int NumPins = 4;
constexpr int MinValue = 0;
constexpr int MaxValue = 15;

// The whole text as a decimal int: an optional sign and at least one digit, nothing else.
inline std::optional<int> ParseDecimal(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The value in upper-case hexadecimal without leading zeros; a negative int shows its 32-bit
// two's complement pattern.
inline std::string HexText(int value)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    auto bits = static_cast<std::uint32_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), Digits[bits & 0xFu]);
        bits >>= 4;
    } while (bits != 0);
    return text;
}

// Pin k carries bit k of the value.
inline std::array<int, NumPins> PinsOf(int value)
{
    std::array<int, NumPins> pins{};
    for (int k = 0; k < NumPins; ++k) {
        pins[static_cast<std::size_t>(k)] = (value >> k) & 1;
    }
    return pins;
}

struct KnobPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const KnobPoint&) const = default;
};

// The centre of a knob image of width x height: the integer halves.
inline KnobPoint KnobCentre(int width, int height) { return {width / 2, height / 2}; }

// Where the pointer of position p ends on a knob image of width x height: 8 pixels from the
// centre, position 0 straight up, one sixteenth of a turn clockwise per step. The arithmetic
// keeps the single-precision roundings of the original calculation so that each of the 16 end
// points lands on the same pixel.
inline KnobPoint KnobEnd(int position, int width, int height)
{
    constexpr float Pi = 3.14f;
    const KnobPoint centre = KnobCentre(width, height);
    const auto angle = static_cast<float>(2.0 * double(Pi) * 0.0625 * position - double(Pi) * 0.5);
    const auto dx = static_cast<float>(std::cos(double(angle)) * 8.0);
    const auto dy = static_cast<float>(std::sin(double(angle)) * 8.0);
    return {static_cast<int>(centre.X + double(dx)), static_cast<int>(centre.Y + double(dy))};
}

} // namespace velostra::hex_switch
