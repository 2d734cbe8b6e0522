// Value Change Dump of a run, for GTKWave and other waveform viewers: the 13 chip pins RA0-RA4,
// RB0-RB7 as 1-bit wires (their port register bits) and TRISA, TRISB and W as 8-bit vectors, with
// time in nanoseconds of simulated time. A sample that changes nothing costs a compare; changes
// are formatted into a buffer that the caller writes out once.
#pragma once

#include "pic_emu.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velostra {

// The dump is kept in memory until the run ends; past this size it stops growing and the run
// reports it instead of exhausting memory.
inline constexpr std::size_t DefaultMaxVcdBytes = std::size_t{256} * 1024 * 1024;

class TVcdWriter {
public:
    // Writes the header; `version` names the program that made the dump.
    explicit TVcdWriter(const std::string& version, std::size_t maxBytes = DefaultMaxVcdBytes);

    // The chip's state at `timeNs` (never earlier than the last sample). The first sample gives
    // every initial value; later ones record only the signals that changed.
    void Sample(long long timeNs, const CPicEmu& emu)
    {
        const uint64_t state = Pack(emu);
        if (state != LastState || !HasSample) {
            Record(timeNs, state);
        }
    }

    // Closes the dump at `endNs`, the end of the run, so a viewer shows the whole run.
    void Finish(long long endNs);

    // The dump so far.
    const std::string& Text() const { return Buffer; }
    // True once the dump passed its size bound: it is incomplete and must not be written.
    bool Overflowed() const { return Overflow; }
    std::size_t MaxBytes() const { return Limit; }

    static uint64_t Pack(const CPicEmu& emu)
    {
        return uint64_t{emu.GetPortA() & 0x1Fu} | uint64_t{emu.GetPortB()} << 8 |
               uint64_t{emu.GetTrisA()} << 16 | uint64_t{emu.GetTrisB()} << 24 |
               uint64_t{emu.GetW()} << 32;
    }

private:
    void Record(long long timeNs, uint64_t state);
    void AppendTime(long long timeNs);

    std::string Buffer;
    std::size_t Limit = DefaultMaxVcdBytes;
    bool Overflow = false;
    uint64_t LastState = 0;
    long long LastTimeNs = -1;
    bool HasSample = false;
};

} // namespace velostra
