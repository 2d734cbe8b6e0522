// The PIC16F84's 13 port pins as the whole program names them: index 0-4 are RA0-RA4 (PORTA
// bits 0-4), 5-12 are RB0-RB7 (PORTB bits 0-7). A TRIS bit of 1 makes the pin an input.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velostra {

inline constexpr int PortAPinCount = 5;
inline constexpr int PortBPinCount = 8;
inline constexpr int ChipPinCount = PortAPinCount + PortBPinCount;

inline constexpr std::array<const char*, ChipPinCount> ChipPinNames = {
    "RA0", "RA1", "RA2", "RA3", "RA4", "RB0", "RB1", "RB2", "RB3", "RB4", "RB5", "RB6", "RB7"};

constexpr bool IsChipPin(int index) { return index >= 0 && index < ChipPinCount; }
constexpr bool IsPortAPin(int index) { return index < PortAPinCount; }
// The pin's bit in its port register (and in its TRIS register).
constexpr int PortBitOf(int index) { return IsPortAPin(index) ? index : index - PortAPinCount; }
constexpr int ChipPinOf(bool portB, int bit) { return portB ? PortAPinCount + bit : bit; }

// "RB0" for index 5; "" for an index that is not a chip pin.
constexpr const char* ChipPinName(int index)
{
    return IsChipPin(index) ? ChipPinNames[static_cast<std::size_t>(index)] : "";
}

// The index of "RA0".."RA4", "RB0".."RB7" in either case ("rb0"), or -1.
constexpr int ChipPinIndex(std::string_view name)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (int index = 0; index < ChipPinCount; ++index) {
        const std::string_view pinName = ChipPinNames[static_cast<std::size_t>(index)];
        bool same = name.size() == pinName.size();
        for (std::size_t i = 0; same && i < name.size(); ++i) {
            same = upper(name[i]) == pinName[i];
        }
        if (same) {
            return index;
        }
    }
    return -1;
}

} // namespace velostra
