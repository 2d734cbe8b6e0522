// Text of the Watch window.
#include "watch_format.h"

#include "hex_file.h"
#include "pic_registers.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velostra {

std::string WatchAddressText(int address)
{
    return HexText(address, address >= Reg::Bank1 ? 3 : 2);
}

std::string BinaryText(int value)
{
    std::string text(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        if ((value >> bit) & 1) {
            text[static_cast<std::size_t>(7 - bit)] = '1';
        }
    }
    return text;
}

std::string CharText(int value)
{
    constexpr int FirstPrintable = 0x20;
    constexpr int LastPrintable = 0x7E;
    if (value < FirstPrintable || value > LastPrintable) {
        return ".";
    }
    return std::string(1, static_cast<char>(value));
}

std::string RegisterName(int address)
{
    struct NamedRegister {
        int Address;
        const char* Name;
    };
    static constexpr std::array<NamedRegister, 16> Registers{{{Reg::Indf, "INDF"},
                                                              {Reg::Tmr0, "TMR0"},
                                                              {Reg::Pcl, "PCL"},
                                                              {Reg::Status, "STATUS"},
                                                              {Reg::Fsr, "FSR"},
                                                              {Reg::PortA, "PORTA"},
                                                              {Reg::PortB, "PORTB"},
                                                              {Reg::EeData, "EEDATA"},
                                                              {Reg::EeAdr, "EEADR"},
                                                              {Reg::Pclath, "PCLATH"},
                                                              {Reg::Intcon, "INTCON"},
                                                              {Reg::Option, "OPTION_REG"},
                                                              {Reg::TrisA, "TRISA"},
                                                              {Reg::TrisB, "TRISB"},
                                                              {Reg::EeCon1, "EECON1"},
                                                              {Reg::EeCon2, "EECON2"}}};
    for (const NamedRegister& r : Registers) {
        if (r.Address == address) {
            return r.Name;
        }
    }
    return std::string();
}

std::optional<int> ParseWatchAddress(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        text.remove_suffix(1);
    }
    constexpr std::size_t MaxDigits = 3;
    if (text.empty() || text.size() > MaxDigits) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        const int digit = std::isdigit(static_cast<unsigned char>(c))
                              ? c - '0'
                              : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
        value = value * 16 + digit;
    }
    if (value > LastWatchAddress) {
        return std::nullopt;
    }
    return value;
}

namespace {
// `value` rounded to four significant digits.
double RoundToFourDigits(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return std::strtod(text, nullptr);
}
} // namespace

std::string StopwatchTimeText(long long instructions, double clockMHz)
{
    if (instructions < 0 || !(clockMHz > 0) || !std::isfinite(clockMHz)) {
        return "-";
    }
    if (instructions == 0) {
        return "0 s";
    }
    constexpr int ClocksPerInstruction = 4;
    const double seconds =
        static_cast<double>(instructions) * ClocksPerInstruction / (clockMHz * 1e6);
    struct Unit {
        double Seconds;
        const char* Name;
    };
    static constexpr std::array<Unit, 4> Units{
        {{1.0, "s"}, {1e-3, "ms"}, {1e-6, "us"}, {1e-9, "ns"}}};
    char text[48];
    constexpr double WholeSecondsFrom = 10000.0; // where four digits would need an exponent
    if (RoundToFourDigits(seconds) >= WholeSecondsFrom) {
        std::snprintf(text, sizeof text, "%.0f s", seconds);
        return text;
    }
    for (const Unit& unit : Units) {
        const double rounded = RoundToFourDigits(seconds / unit.Seconds);
        if (rounded >= 1.0 || unit.Seconds == Units.back().Seconds) {
            std::snprintf(text, sizeof text, "%.4g %s", rounded, unit.Name);
            return text;
        }
    }
    return "-";
}

} // namespace velostra
