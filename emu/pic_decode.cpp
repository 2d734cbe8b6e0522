// Word classification by hex digits: digit 1 (bits 13-12) picks the instruction group, digit 2
// (bits 11-8) the operation, and the special forms of 00xx are matched on their low byte.
#include "pic_decode.h"

#include <array>

namespace velostra {
namespace {

constexpr int KindCount = 36;

constexpr std::array<const char*, KindCount> Mnemonics = {
    "ADDWF", "ANDWF", "CLRF",   "CLRW",  "COMF",   "DECF",  "DECFSZ", "INCF",   "INCFSZ",
    "IORWF", "MOVF",  "MOVWF",  "NOP",   "RLF",    "RRF",   "SUBWF",  "SWAPF",  "XORWF",
    "BCF",   "BSF",   "BTFSC",  "BTFSS", "ADDLW",  "ANDLW", "CALL",   "CLRWDT", "GOTO",
    "IORLW", "MOVLW", "RETFIE", "RETLW", "RETURN", "SLEEP", "SUBLW",  "XORLW",  "OPTION"};

// Byte-oriented operations 02xx-0Fxx by digit 2 (0 and 1 are handled separately).
constexpr std::array<int, 16> ByteOperations = {NotAnInstruction,
                                                NotAnInstruction,
                                                SUBWF,
                                                DECF,
                                                IORWF,
                                                ANDWF,
                                                XORWF,
                                                ADDWF,
                                                MOVF,
                                                COMF,
                                                INCF,
                                                DECFSZ,
                                                RRF,
                                                RLF,
                                                SWAPF,
                                                INCFSZ};

// Literal operations 30xx-3Fxx by digit 2.
constexpr std::array<int, 16> LiteralOperations = {
    MOVLW, MOVLW, MOVLW, MOVLW, RETLW, RETLW, RETLW, RETLW, IORLW, ANDLW, XORLW, NotAnInstruction,
    SUBLW, SUBLW, ADDLW, ADDLW};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int ControlKind(int lowByte)
{
    if ((lowByte & 0x0F) == 0) {
        return NOP; // 0000, 0010, ... 0070
    }
    switch (lowByte) {
    case 0x64:
        return CLRWDT;
    case 0x09:
        return RETFIE;
    case 0x08:
        return RETURN;
    case 0x63:
        return SLEEP;
    case 0x62:
        return OPTION;
    default:
        return NotAnInstruction;
    }
}

int KindOf(int word)
{
    const int digit1 = (word >> 12) & 0xF;
    const int digit2 = (word >> 8) & 0xF;
    const int lowByte = word & 0xFF;
    switch (digit1) {
    case 0:
        if (digit2 >= 2) {
            return ByteOperations[static_cast<std::size_t>(digit2)];
        }
        if (digit2 == 1) {
            return lowByte < 0x80 ? CLRW : CLRF;
        }
        return lowByte >= 0x80 ? MOVWF : ControlKind(lowByte);
    case 1:
        return BCF + digit2 / 4; // BCF, BSF, BTFSC, BTFSS in blocks of four
    case 2:
        return digit2 < 8 ? CALL : GOTO;
    case 3:
        return LiteralOperations[static_cast<std::size_t>(digit2)];
    default:
        return NotAnInstruction;
    }
}

} // namespace

bool KindUsesArg1(int kind)
{
    switch (kind) {
    case CLRW:
    case NOP:
    case CLRWDT:
    case RETFIE:
    case RETURN:
    case SLEEP:
    case OPTION:
        return false;
    default:
        return kind >= 0 && kind < KindCount;
    }
}

bool KindHasDestination(int kind)
{
    switch (kind) {
    case ADDWF:
    case ANDWF:
    case COMF:
    case DECF:
    case DECFSZ:
    case INCF:
    case INCFSZ:
    case IORWF:
    case MOVF:
    case RLF:
    case RRF:
    case SUBWF:
    case SWAPF:
    case XORWF:
        return true;
    default:
        return false;
    }
}

bool KindUsesArg2(int kind)
{
    if (KindHasDestination(kind)) {
        return true;
    }
    switch (kind) {
    case BCF:
    case BSF:
    case BTFSC:
    case BTFSS:
        return true;
    default:
        return false;
    }
}

DecodedWord DecodeWordText(const char* wordText)
{
    DecodedWord decoded{NotAnInstruction, 0, 0};
    if (wordText == nullptr) {
        return decoded;
    }
    int word = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = HexDigit(wordText[i]); // stops at NUL: it is not a digit
        if (digit < 0) {
            return decoded;
        }
        word = word * 16 + digit;
    }
    decoded.Kind = KindOf(word);
    if (decoded.Kind == NotAnInstruction) {
        return decoded;
    }
    if (KindUsesArg1(decoded.Kind)) {
        if (decoded.Kind == CALL || decoded.Kind == GOTO) {
            decoded.Arg1 = word & 0x7FF; // k11
        } else if (decoded.Kind >= ADDLW) {
            decoded.Arg1 = word & 0xFF; // k8
        } else {
            decoded.Arg1 = word & 0x7F; // f
        }
    }
    if (KindUsesArg2(decoded.Kind)) {
        // d is bit 7; b is bits 9-7 (the bit-oriented group has no d).
        decoded.Arg2 = decoded.Kind >= BCF ? (word >> 7) & 0x7 : (word >> 7) & 0x1;
    }
    return decoded;
}

const char* KindMnemonic(int kind)
{
    if (kind < 0 || kind >= KindCount) {
        return "";
    }
    return Mnemonics[static_cast<std::size_t>(kind)];
}

} // namespace velostra
