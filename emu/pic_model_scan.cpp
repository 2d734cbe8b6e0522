// The program scan for what the simple model leaves out (each word decoded as the emulator
// decodes it, then matched against the few instruction forms that matter), and the
// configuration word among the ID words.
#include "pic_model_scan.h"

#include "pic_decode.h"
#include "pic_registers.h"

#include <cstdio>

namespace velostra {
namespace {

constexpr int DigitCarryBit = 1; // STATUS bit 1

bool HasRegisterOperand(int kind)
{
    return (kind >= ADDWF && kind <= BTFSS && kind != CLRW && kind != NOP);
}

// Whether the instruction stores into its register (MOVF f,F writes the same value back and
// changes nothing, so it does not count).
bool StoresIntoRegister(const DecodedWord& word)
{
    switch (word.Kind) {
    case MOVWF:
    case CLRF:
    case BCF:
    case BSF:
        return true;
    case MOVF:
    case BTFSC:
    case BTFSS:
        return false;
    default:
        return word.Arg2 == 1; // the byte operations with d = 1
    }
}

void Look(const DecodedWord& word, TSimpleModelGaps& gaps)
{
    if (word.Kind == SLEEP) {
        gaps.UsesSleep = true;
    } else if (word.Kind == CLRWDT) {
        gaps.UsesClrwdt = true;
    }
    if (!HasRegisterOperand(word.Kind)) {
        return;
    }
    if (word.Arg1 == Reg::Indf) {
        gaps.UsesIndf = true;
    }
    if (word.Arg1 == Reg::Pclath && StoresIntoRegister(word)) {
        gaps.WritesPclath = true;
    }
    if ((word.Kind == BTFSC || word.Kind == BTFSS) && word.Arg1 == Reg::Status &&
        word.Arg2 == DigitCarryBit) {
        gaps.TestsDigitCarry = true;
    }
}

// "a", "a and b", "a, b and c".
std::string JoinNames(const std::vector<const char*>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += i + 1 == names.size() ? " and " : ", ";
        }
        text += names[i];
    }
    return text;
}

void WriteNote(TSimpleModelGaps& gaps)
{
    std::vector<const char*> names;
    if (gaps.UsesIndf) {
        names.push_back("indirect addressing (INDF)");
    }
    if (gaps.WritesPclath) {
        names.push_back("PCLATH");
    }
    if (gaps.TestsDigitCarry) {
        names.push_back("the DC flag");
    }
    if (gaps.UsesSleep) {
        names.push_back("SLEEP");
    }
    if (gaps.UsesClrwdt) {
        names.push_back("the watchdog (CLRWDT)");
    }
    if (names.empty()) {
        gaps.Note.clear();
        return;
    }
    gaps.Note = "This program uses " + JoinNames(names) +
                ", which the simple model leaves out; the silicon model emulates " +
                (names.size() == 1 ? "it." : "them.");
}

constexpr int FirstIdWordAddress = 0x2000;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

} // namespace

TSimpleModelGaps ScanSimpleModelGaps(const std::vector<std::string>& programWords)
{
    TSimpleModelGaps gaps;
    for (const std::string& text : programWords) {
        if (text.size() == 4) {
            Look(DecodeWordText(text.c_str()), gaps);
        }
    }
    WriteNote(gaps);
    return gaps;
}

TSimpleModelGaps ScanSimpleModelGaps(const std::vector<uint16_t>& programWords)
{
    TSimpleModelGaps gaps;
    char text[8];
    for (const uint16_t word : programWords) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
        Look(DecodeWordText(text), gaps);
    }
    WriteNote(gaps);
    return gaps;
}

uint16_t ConfigWordFromIdWords(const std::vector<std::string>& idWords)
{
    constexpr auto configIndex = static_cast<std::size_t>(ConfigWordAddress - FirstIdWordAddress);
    if (idWords.size() <= configIndex || idWords[configIndex].size() != 4) {
        return ConfigWordErased;
    }
    int word = 0;
    for (const char c : idWords[configIndex]) {
        const int digit = HexDigit(c);
        if (digit < 0) {
            return ConfigWordErased;
        }
        word = word * 16 + digit;
    }
    return static_cast<uint16_t>(word & ConfigWordErased);
}

} // namespace velostra
