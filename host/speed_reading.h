// The speed reading: instructions executed over the time the emulation was actually running in
// the reading window, against the nominal rate, with the slow note. Free of Qt; the window gives
// it the chip's instruction count and a monotonic clock in milliseconds.
#pragma once

#include <cstdint>
#include <string>

namespace velostra {

// Percentage of the nominal rate: `executed` instructions in `runningMs` of running time at a
// nominal `instructionsPerSec`, truncated. 0 when nothing ran or the nominal rate is 0.
int MeasuredSpeedPercent(int64_t executed, int instructionsPerSec, int64_t runningMs);

// The status text: with the slow note as SpeedText gives it, or without any note when the
// reading window held a start, stop, pause, halt, reset or breakpoint.
std::string SpeedReadingText(int percent, bool interrupted);

// Instructions executed from count `lastCount` to `count` of the chip's wrapping counter; a
// count that went back (a new program reset it) gives 0 or less.
int32_t ExecutedSince(int count, int lastCount);

class TSpeedReading {
public:
    // A run starts or stops at `nowMs`; either one drops the slow note for this window.
    void RunStarted(int64_t nowMs);
    void RunStopped(int64_t nowMs);
    // Something else happened in this window that makes its figure no measure of speed (a reset).
    void MarkInterrupted() { Interrupted = true; }
    // The chip's count went from `countBefore` to `countAfter` without instructions (a reset): the
    // instructions executed since the last reading still count.
    void CountRestarted(int countBefore, int countAfter);
    // The reading for the window that ends at `nowMs`, then a new window begins. A window is
    // never shorter than the time its executed instructions stand for at the nominal rate: a
    // batch runs at the start of its tick, so a window cut short by a pause still reads 100 %.
    std::string Read(int count, int instructionsPerSec, int64_t nowMs);

private:
    int LastCount = 0;
    int64_t RunStartMs = -1; // when the current run began, -1 when not running
    int64_t RunningMs = 0;   // running time in this window before RunStartMs
    bool Interrupted = false;
};

} // namespace velostra
