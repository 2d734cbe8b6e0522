// Value Change Dump of a run, for GTKWave and other waveform viewers: the 13 chip pins RA0-RA4,
// RB0-RB7 as 1-bit wires (their port register bits) and TRISA, TRISB and W as 8-bit vectors, with
// time in nanoseconds of simulated time. A sample that changes nothing costs a compare; changes
// are formatted into a buffer that the caller writes out once.
#pragma once

#include "pic_emu.h"

#include <cstdint>
#include <string>

namespace velostra {

class TVcdWriter {
public:
    // Writes the header; `version` names the program that made the dump.
    explicit TVcdWriter(const std::string& version);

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
    uint64_t LastState = 0;
    long long LastTimeNs = -1;
    bool HasSample = false;
};

} // namespace velostra
