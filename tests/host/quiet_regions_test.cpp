// Quiet stretches on tiny programs: where the waveform writer may run at full speed and the one
// address at which it must go back to single steps.
#include "quiet_regions.h"

#include "hex_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint16_t Goto(int k) { return static_cast<uint16_t>(0x2800 | k); }
constexpr uint16_t Movlw(int k) { return static_cast<uint16_t>(0x3000 | k); }
constexpr uint16_t Decfsz(int f, int d) { return static_cast<uint16_t>(0x0B00 | d << 7 | f); }
constexpr uint16_t Movwf(int f) { return static_cast<uint16_t>(0x0080 | f); }
constexpr uint16_t Bsf(int f, int b) { return static_cast<uint16_t>(0x1400 | b << 7 | f); }
constexpr uint16_t Incf(int f, int d) { return static_cast<uint16_t>(0x0A00 | d << 7 | f); }
constexpr uint16_t Return = 0x0008;
constexpr uint16_t Nop = 0x0000;

std::vector<std::string> Words(const std::vector<uint16_t>& program)
{
    std::vector<std::string> words;
    for (const uint16_t word : program) {
        words.push_back(velostra::HexText(word, 4));
    }
    return words;
}

TEST(QuietRegions, FindTheOneWayOut)
{
    using velostra::TQuietRegions;
    struct Case {
        const char* name;
        std::vector<uint16_t> program;
        int pc;
        bool bank1;
        bool interrupts;
        int exit;
    };
    const Case cases[] = {
        {"loop on itself", {Goto(0)}, 0, false, false, TQuietRegions::NeverLeaves},
        {"delay loop left by its return", {Decfsz(0x0C, 1), Goto(0), Return}, 0, false, false, 2},
        {"an instruction that writes W",
         {Movlw(1), Goto(0)},
         0,
         false,
         false,
         TQuietRegions::Unbounded},
        {"a register copied to W",
         {Decfsz(0x0C, 0), Goto(0)},
         0,
         false,
         false,
         TQuietRegions::Unbounded},
        {"two ways out",
         {Decfsz(0x0C, 1), Goto(3), Movlw(1), Movlw(2)},
         0,
         false,
         false,
         TQuietRegions::Unbounded},
        {"a PORTB write in bank 0 is watched as a port",
         {Movwf(0x06), Goto(0)},
         0,
         false,
         false,
         TQuietRegions::NeverLeaves},
        {"the same write in bank 1 changes TRISB", {Nop, Movwf(0x06), Goto(0)}, 0, true, false, 1},
        {"a flag bit of STATUS",
         {Bsf(0x03, 0), Goto(0)},
         0,
         false,
         false,
         TQuietRegions::NeverLeaves},
        {"the bank bit", {Nop, Bsf(0x03, 5), Goto(0)}, 0, false, false, 1},
        {"a write to PCL", {Nop, Incf(0x02, 1), Goto(0)}, 0, false, false, 1},
        {"INTCON", {Nop, Bsf(0x0B, 7), Goto(0)}, 0, false, false, 1},
        {"interrupts bring in the handler's code",
         {Goto(5), Nop, Nop, Nop, Movwf(0x0C), Goto(5)},
         5,
         false,
         true,
         TQuietRegions::NeverLeaves},
        {"and its way out", {Goto(5), Nop, Nop, Nop, Return, Goto(5)}, 5, false, true, 4},
        {"without interrupts the handler is not reached",
         {Goto(5), Nop, Nop, Nop, Return, Goto(5)},
         5,
         false,
         false,
         TQuietRegions::NeverLeaves},
        {"past the loaded words runs the erased word ADDLW FF", {Nop, Nop}, 0, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietRegions regions(Words(c.program));
        EXPECT_EQ(regions.ExitFrom(c.pc, c.bank1, c.interrupts), c.exit);
        EXPECT_EQ(regions.ExitFrom(c.pc, c.bank1, c.interrupts), c.exit) << "cached";
    }
}

} // namespace
