// Value Change Dump of a run, for GTKWave and other waveform viewers: the 13 chip pins RA0-RA4,
// RB0-RB7 as 1-bit wires (their port register bits) and TRISA, TRISB and W as 8-bit vectors, with
// time in nanoseconds of simulated time. A sample that changes nothing costs a compare; changes
// are formatted into a small buffer that goes to a hidden file beside the target as it fills,
// so the dump is bounded by the disk and its size bound, not by memory.
#pragma once

#include "pic_emu.h"
#include "safe_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velostra {

// Past this size the dump stops growing and is not written: the run reports it instead.
inline constexpr std::size_t DefaultMaxVcdBytes = std::size_t{256} * 1024 * 1024;

class TVcdWriter {
public:
    // Starts the dump of `path` with its header; `version` names the program that made it. The
    // text goes to a hidden temporary file beside `path` (".<name>-XXXXXX"), which Commit
    // renames over it; the target is untouched until then.
    TVcdWriter(const std::string& path, const std::string& version,
               std::size_t maxBytes = DefaultMaxVcdBytes);

    // The chip's state at `timeNs` (never earlier than the last sample). The first sample gives
    // every initial value; later ones record only the signals that changed.
    void Sample(long long timeNs, const CPicEmu& emu) { SampleState(timeNs, Pack(emu)); }
    // The same for a state packed as Pack packs it (one recorded earlier).
    void SampleState(long long timeNs, uint64_t state)
    {
        if (state != LastState || !HasSample) {
            Record(timeNs, state);
        }
    }

    // Closes the dump at `endNs`, the end of the run, so a viewer shows the whole run.
    void Finish(long long endNs);

    // Writes the rest and makes the dump the target, whole: returns "" or the sentence to report
    // (the bound passed, or "Cannot write '<path>': <reason>"), with the target as it was.
    std::string Commit();

    // True once the dump passed its size bound: it is incomplete and will not be written.
    bool Overflowed() const { return Overflow; }
    std::size_t MaxBytes() const { return Limit; }
    // The dump's size so far.
    std::size_t Bytes() const { return Written + Buffer.size(); }

    static uint64_t Pack(const CPicEmu& emu)
    {
        return uint64_t{emu.GetPortA() & 0x1Fu} | uint64_t{emu.GetPortB()} << 8 |
               uint64_t{emu.GetTrisA()} << 16 | uint64_t{emu.GetTrisB()} << 24 |
               uint64_t{emu.GetW()} << 32;
    }

private:
    void Record(long long timeNs, uint64_t state);
    void AppendTime(long long timeNs);
    void WriteBuffer();

    std::string Path;
    TAtomicFile File;
    std::string Buffer;
    std::size_t Written = 0;
    std::size_t Limit = DefaultMaxVcdBytes;
    bool Overflow = false;
    uint64_t LastState = 0;
    long long LastTimeNs = -1;
    bool HasSample = false;
};

} // namespace velostra
