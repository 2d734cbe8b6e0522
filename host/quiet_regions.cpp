// The quiet stretches of a program, from the decoded instruction words.
#include "quiet_regions.h"

#include "pic_decode.h"
#include "pic_emu.h"
#include "pic_registers.h"

#include <algorithm>

namespace velostra {

namespace {

constexpr int PcCount = 0x2000; // the 13-bit program counter
constexpr int PcMaskValue = PcCount - 1;
constexpr int InterruptVectorAddress = 0x004;
constexpr int Unknown = -3;
constexpr const char* ErasedWord = "3FFF";

// STATUS bit numbers a BCF/BSF names that switch the bank.
constexpr int Rp0Bit = 5;
constexpr int Rp1Bit = 6;

// Whether writing file register `f` in the given bank may change a vector or redirect the
// program: TRISA/TRISB (bank 1), PCL, INTCON, and STATUS unless only a flag bit is touched.
bool NoisyWrite(int f, bool bank1, int bit)
{
    // File register numbers as an instruction names them (7 bits, either bank): in bank 1,
    // PORTA and PORTB's numbers reach TRISA and TRISB.
    if (f == Reg::Pcl || f == Reg::Intcon) {
        return true;
    }
    if (f == Reg::Status) {
        return bit < 0 || bit == Rp0Bit || bit == Rp1Bit;
    }
    return bank1 && (f == Reg::PortA || f == Reg::PortB);
}

bool Noisy(const DecodedWord& word, bool bank1, bool watchW)
{
    if (KindHasDestination(word.Kind)) {
        // d = 0 writes W, d = 1 the register.
        return word.Arg2 == 0 ? watchW : NoisyWrite(word.Arg1, bank1, -1);
    }
    switch (word.Kind) {
    case CLRF:
    case MOVWF:
        return NoisyWrite(word.Arg1, bank1, -1);
    case BCF:
    case BSF:
        return NoisyWrite(word.Arg1, bank1, word.Arg2);
    case CLRW:
    case ADDLW:
    case ANDLW:
    case IORLW:
    case MOVLW:
    case SUBLW:
    case XORLW:
        return watchW;
    case RETLW:
    case RETURN:
    case RETFIE:
        return true;
    default: // NOP, BTFSC, BTFSS, CALL, GOTO, CLRWDT, SLEEP, OPTION, words that are not
             // instructions (they run as NOP)
        return false;
    }
}

} // namespace

TQuietRegions::TQuietRegions(const std::vector<std::string>& programWords, bool watchW,
                             int stopAddress)
    : Words(PcCount), Exits(static_cast<std::size_t>(PcCount) * 4, Unknown)
{
    for (int pc = 0; pc < PcCount; ++pc) {
        const bool loaded =
            pc < CPicEmu::ProgramSize && static_cast<std::size_t>(pc) < programWords.size();
        const DecodedWord word = DecodeWordText(
            loaded ? programWords[static_cast<std::size_t>(pc)].c_str() : ErasedWord);
        TWord& entry = Words[static_cast<std::size_t>(pc)];
        entry.Noisy[0] = Noisy(word, false, watchW);
        entry.Noisy[1] = Noisy(word, true, watchW);
        entry.Next = (pc + 1) & PcMaskValue;
        if (word.Kind == GOTO || word.Kind == CALL) {
            entry.Next = -1;
            entry.Jump = word.Arg1;
        } else if (word.Kind == DECFSZ || word.Kind == INCFSZ || word.Kind == BTFSC ||
                   word.Kind == BTFSS) {
            entry.Skip = (pc + 2) & PcMaskValue;
        }
    }
    if (stopAddress >= 0 && stopAddress < PcCount) {
        Words[static_cast<std::size_t>(stopAddress)].Noisy[0] = true;
        Words[static_cast<std::size_t>(stopAddress)].Noisy[1] = true;
    }
}

int TQuietRegions::ExitFrom(int pc, bool bank1, bool interrupts)
{
    const auto slot =
        static_cast<std::size_t>((pc & PcMaskValue) * 4 + (bank1 ? 2 : 0) + (interrupts ? 1 : 0));
    if (Exits[slot] == Unknown) {
        Exits[slot] = Compute(pc & PcMaskValue, bank1, interrupts);
    }
    return Exits[slot];
}

int TQuietRegions::Compute(int pc, bool bank1, bool interrupts) const
{
    const int bank = bank1 ? 1 : 0;
    if (Words[static_cast<std::size_t>(pc)].Noisy[bank]) {
        return Unbounded;
    }
    // Every address reachable from pc through quiet instructions; an interrupt may enter the
    // vector from any of them.
    std::vector<char> seen(PcCount, 0);
    std::vector<int> work = {pc};
    seen[static_cast<std::size_t>(pc)] = 1;
    if (interrupts && seen[InterruptVectorAddress] == 0) {
        seen[InterruptVectorAddress] = 1;
        work.push_back(InterruptVectorAddress);
    }
    int exit = NeverLeaves;
    while (!work.empty()) {
        const int address = work.back();
        work.pop_back();
        const TWord& word = Words[static_cast<std::size_t>(address)];
        if (word.Noisy[bank]) {
            if (exit != NeverLeaves && exit != address) {
                return Unbounded;
            }
            exit = address;
            continue;
        }
        for (const int next : {word.Next, word.Skip, word.Jump}) {
            if (next >= 0 && seen[static_cast<std::size_t>(next)] == 0) {
                seen[static_cast<std::size_t>(next)] = 1;
                work.push_back(next);
            }
        }
    }
    return exit;
}

} // namespace velostra
