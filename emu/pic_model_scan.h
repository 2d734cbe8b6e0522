// What a loaded program asks of the chip model: a look over its words for what the simple
// model leaves out (indirect addressing, PCLATH, the DC flag, SLEEP, the watchdog), so that a
// front can suggest the silicon model, and its configuration word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velostra {

struct TSimpleModelGaps {
    bool UsesIndf = false;        // an instruction whose register is INDF (00)
    bool WritesPclath = false;    // an instruction that stores into PCLATH (0A)
    bool TestsDigitCarry = false; // BTFSC or BTFSS STATUS,1
    bool UsesSleep = false;
    bool UsesClrwdt = false;
    // One line naming what was found, or empty when nothing was.
    std::string Note;

    bool Any() const
    {
        return UsesIndf || WritesPclath || TestsDigitCarry || UsesSleep || UsesClrwdt;
    }
};

// Every word counts, executed or not. Word texts are four upper-case hex digits, as the HEX
// loader gives them; other texts are not instructions and count for nothing.
TSimpleModelGaps ScanSimpleModelGaps(const std::vector<std::string>& programWords);
TSimpleModelGaps ScanSimpleModelGaps(const std::vector<uint16_t>& programWords);

// The configuration word among the ID word texts the HEX loader gives (entry 7, word address
// 0x2007), or the erased word 3FFF when the file sets none: for CPicEmu::SetConfigWord.
uint16_t ConfigWordFromIdWords(const std::vector<std::string>& idWords);

} // namespace velostra
