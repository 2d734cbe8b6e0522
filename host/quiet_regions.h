// Where the waveform's vectors cannot change: from a program address, the addresses the program
// can reach without executing an instruction that may write W, TRISA or TRISB, or change what
// the next instructions are (a return, a write to PCL, to the bank bit or to INTCON). The
// waveform writer runs the chip at full speed through such stretches and steps one instruction
// at a time only where a vector may change; the ports are watched by the emulator itself.
#pragma once

#include <string>
#include <vector>

namespace velostra {

class TQuietRegions {
public:
    static constexpr int NeverLeaves = -1; // no way out: the vectors never change again
    static constexpr int Unbounded = -2;   // several ways out, or this instruction is one

    // `programWords`: the loaded words as 4-digit hex texts, address 0 first. Without `watchW`
    // only TRISA and TRISB count as vectors: instructions that write W alone are quiet.
    // `stopAddress` (-1 for none), where a run must stop, is a way out like a vector write.
    explicit TQuietRegions(const std::vector<std::string>& programWords, bool watchW = true,
                           int stopAddress = -1);

    // The one address whose instruction the program must reach to leave the quiet stretch that
    // starts at `pc`, NeverLeaves or Unbounded. `bank1`: STATUS RP0 set; `interrupts`: GIE set.
    int ExitFrom(int pc, bool bank1, bool interrupts);

private:
    struct TWord {
        bool Noisy[2] = {true, true}; // may write a vector or redirect, in bank 0 / bank 1
        int Next = 0;                 // the following address, or -1 for a jump
        int Skip = -1;                // the address after a skip, or -1
        int Jump = -1;                // GOTO / CALL target, or -1
    };
    int Compute(int pc, bool bank1, bool interrupts) const;

    std::vector<TWord> Words;
    std::vector<int> Exits; // per (pc, bank1, interrupts); Unknown until computed
};

} // namespace velostra
