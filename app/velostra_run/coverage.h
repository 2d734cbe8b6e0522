// Line coverage of a run: a run observer counts the executions of every program address, and the
// .cod's line table turns the counts into source lines, written as an lcov tracefile (genhtml
// renders it) with a one-line summary.
#pragma once

#include "simulation.h"

#include <string>
#include <vector>

namespace velostra {

struct TCodFile;

// How many times the instruction at each address executed, over every run counted into it.
class TExecutionCounts {
public:
    // The 13-bit program counter's range.
    static constexpr int Addresses = 0x2000;

    long long At(int address) const
    {
        return static_cast<unsigned>(address) < static_cast<unsigned>(Addresses)
                   ? Counts[static_cast<std::size_t>(address)]
                   : 0;
    }
    void Add(int address, long long count)
    {
        if (static_cast<unsigned>(address) < static_cast<unsigned>(Addresses)) {
            Counts[static_cast<std::size_t>(address)] += count;
        }
    }
    // The counts by address, Addresses of them; they stay where they are.
    long long* Data() { return Counts.data(); }

private:
    std::vector<long long> Counts = std::vector<long long>(Addresses);
};

// Counts the instruction at the PC before every step. It runs at every step, so it holds the
// counts' array itself.
class TCoverageObserver : public TRunObserver {
public:
    explicit TCoverageObserver(TExecutionCounts& counts) : Counts(counts.Data()) {}
    TStepInterest StepInterest() const override { return TStepInterest::EveryStep; }
    void BeforeStep(long long, const CPicEmu& emu) override;

private:
    long long* const Counts;
};

struct TCoveredLine {
    int Line = 0;
    long long Count = 0; // executions of the line's instructions, summed
};

struct TCoveredFile {
    std::string Path; // absolute, as resolved from the .cod's record
    std::vector<TCoveredLine> Lines;
};

// Every source line that made instructions (words the PC can reach, not the configuration, ID or
// EEPROM words), by file in the .cod's order and by line; files without such lines are left out.
// Relative source names are looked for in `sourceFolder` (ResolveSourcePath).
std::vector<TCoveredFile> CoveredLines(const TCodFile& cod, const std::string& sourceFolder,
                                       const TExecutionCounts& counts);

// The lcov tracefile: per file SF, DA for every line, LF and LH, end_of_record.
std::string LcovText(const std::vector<TCoveredFile>& files);

// "lines executed: 23 of 27 (85.2%)".
std::string CoverageSummaryText(const std::vector<TCoveredFile>& files);

} // namespace velostra
