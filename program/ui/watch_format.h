// Text of the Watch window without Qt: register addresses and bytes as the window shows them,
// the address a user types, and the stopwatch's simulated time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velostra {

// The highest raw register-file index a watch can read (CPicEmu::GetFileRegister).
constexpr int LastWatchAddress = 0xFE;

// Two upper-case hex digits for bank 0 (0C), three for bank-1 addresses 0x80 and up (085), so
// the two banks read apart at a glance.
std::string WatchAddressText(int address);

// A byte as eight binary digits, bit 7 first.
std::string BinaryText(int value);

// The printable ASCII character of a byte (0x20-0x7E), else ".".
std::string CharText(int value);

// The special function register at a raw register-file index (STATUS, TRISB, ...), or empty.
std::string RegisterName(int address);

// A typed register address: one to three hex digits, optionally written 0x20 or 20h, value
// 0x00-0xFE. Surrounding spaces are ignored. None for anything else.
std::optional<int> ParseWatchAddress(std::string_view text);

// The time `instructions` instruction cycles take at `clockMHz` (four clock periods each), in
// the largest of ns, us, ms and s that leaves a number of at least 1, rounded to four
// significant digits without trailing zeros: "400 ns", "12.5 us", "1 s". Seconds from 10000 on
// are whole numbers. "0 s" for none; "-" for a negative count or a clock that is not positive.
std::string StopwatchTimeText(long long instructions, double clockMHz);

} // namespace velostra
