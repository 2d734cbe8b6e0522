// The disassembler: word text to assembly text, by the four mnemonic tables indexed by the
// second hex digit and the table of special words 0000-007F.
#include "disassembler.h"

#include "hex_file.h"

// Indexed by the second digit when the first digit is 0. Entries 0 and 1 stay empty: those
// words are MOVWF, CLRW, CLRF and the special words, named in full by Disassemble.
const std::array<const char*, 16> ByteOpNames = {
    "",      "",      "SUBWF ", "DECF ",   "IORWF ", "ANDWF ", "XORWF ", "ADDWF ",
    "MOVF ", "COMF ", "INCF ",  "DECFSZ ", "RRF ",   "RLF ",   "SWAPF ", "INCFSZ "};

const std::array<const char*, 16> BitOpNames = {
    "BCF ",   "BCF ",   "BCF ",   "BCF ",   "BSF ",   "BSF ",   "BSF ",   "BSF ",
    "BTFSC ", "BTFSC ", "BTFSC ", "BTFSC ", "BTFSS ", "BTFSS ", "BTFSS ", "BTFSS "};

const std::array<const char*, 16> JumpOpNames = {
    "CALL ", "CALL ", "CALL ", "CALL ", "CALL ", "CALL ", "CALL ", "CALL ",
    "GOTO ", "GOTO ", "GOTO ", "GOTO ", "GOTO ", "GOTO ", "GOTO ", "GOTO "};

// 3Bxx is no instruction: "---" runs straight into the literal digits.
const std::array<const char*, 16> LiteralOpNames = {
    "MOVLW ", "MOVLW ", "MOVLW ", "MOVLW ", "RETLW ", "RETLW ", "RETLW ", "RETLW ",
    "IORLW ", "ANDLW ", "XORLW ", "---",    "SUBLW ", "SUBLW ", "ADDLW ", "ADDLW "};

// Words 0000-007F, tested in this order: fourth digit '0', then 0064, 0009, 0008, 0063, 0062.
const std::array<const char*, 6> SpecialOpNames = {"NOP ",    "CLRWDT ", "RETFIE ",
                                                   "RETURN ", "SLEEP ",  "OPTION "};

namespace {

constexpr const char* UnknownTypeText = "DISASM Error - Unknown Type";

// Prefix for a word in 0000-007F that is no instruction (0001, TRIS 0065-0067, ...): the
// listing shows "??? " and the word itself, so the row reads as "not an instruction, value".
constexpr const char* NotAnInstructionText = "??? ";

// Index into SpecialOpNames for the third and fourth characters, or -1 for no match.
int SpecialIndex(char c3, char c4)
{
    if (c4 == '0') {
        return 0;
    }
    constexpr const char* Words[] = {"64", "09", "08", "63", "62"};
    for (int i = 0; i < 5; ++i) {
        if (c3 == Words[i][0] && c4 == Words[i][1]) {
            return i + 1;
        }
    }
    return -1;
}

} // namespace

std::string Disassemble(std::string_view wordText)
{
    using velostra::HexDigitValue;
    using velostra::HexText;

    // Only four hex digits name a word; anything else (a stray character, a short text) would
    // index no table entry.
    if (wordText.size() != 4) {
        return UnknownTypeText;
    }
    int value = 0;
    for (const char c : wordText) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return UnknownTypeText;
        }
        value = value * 16 + digit;
    }
    const char c2 = wordText[1];
    const char c3 = wordText[2];
    const char c4 = wordText[3];
    const auto second = static_cast<std::size_t>(HexDigitValue(c2));

    switch (HexDigitValue(wordText[0])) {
    case 0: {
        std::string text = ByteOpNames[second];
        if (c2 == '0' && c3 < '8') {
            const int special = SpecialIndex(c3, c4);
            if (special < 0) {
                text += NotAnInstructionText;
                text += wordText;
            } else {
                text += SpecialOpNames[static_cast<std::size_t>(special)];
            }
        } else if (c2 == '0') {
            text += "MOVWF " + HexText(value & 0x7F, 2);
        } else if (c2 == '1' && c3 < '8') {
            text += "CLRW ";
        } else if (c2 == '1') {
            text += "CLRF " + HexText(value & 0x7F, 2);
        } else {
            text += HexText(value & 0x7F, 2);
            text += (value & 0x80) != 0 ? ", F" : ", W";
        }
        return text;
    }
    case 1:
        return BitOpNames[second] + HexText(value & 0x7F, 2) + ", " + HexText((value >> 7) & 7, 1);
    case 2:
        return JumpOpNames[second] + HexText(value & 0x7FF, 3);
    case 3:
        return LiteralOpNames[second] + HexText(value & 0xFF, 2);
    default:
        return UnknownTypeText;
    }
}
