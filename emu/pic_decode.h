// Classification of one 14-bit program word, given as its 4-digit hex text, into an instruction
// kind and its operands. Shared by the emulator's decoder and the tools that cross-check it.
#pragma once

namespace velostra {

// Kinds in their fixed numbering; NotAnInstruction marks words that no row of the
// instruction set covers (TRIS, 0001, 3Bxx, anything above 3FFF, non-hex text).
enum InstructionKind : int {
    ADDWF = 0,
    ANDWF,
    CLRF,
    CLRW,
    COMF,
    DECF,
    DECFSZ,
    INCF,
    INCFSZ,
    IORWF,
    MOVF,
    MOVWF,
    NOP,
    RLF,
    RRF,
    SUBWF,
    SWAPF,
    XORWF,
    BCF,
    BSF,
    BTFSC,
    BTFSS,
    ADDLW,
    ANDLW,
    CALL,
    CLRWDT,
    GOTO,
    IORLW,
    MOVLW,
    RETFIE,
    RETLW,
    RETURN,
    SLEEP,
    SUBLW,
    XORLW,
    OPTION,
    NotAnInstruction = 36
};

// Arg1: register f (7 bits), literal k (8 bits) or target k (11 bits); Arg2: destination d or
// bit number b. Operands a kind does not use are 0.
struct DecodedWord {
    int Kind;
    int Arg1;
    int Arg2;
};

// Classifies the word from its first 4 characters, upper-case hex digits, most significant
// first. Reads no further than a terminating NUL; any other character gives NotAnInstruction.
DecodedWord DecodeWordText(const char* wordText);

// "ADDWF" ... "OPTION" for kinds 0-35, "" for anything else.
const char* KindMnemonic(int kind);

// Whether a kind is a byte operation with a destination bit d (0: W, 1: the register).
bool KindHasDestination(int kind);

// Whether a kind takes its first / second operand from the word.
bool KindUsesArg1(int kind);
bool KindUsesArg2(int kind);

} // namespace velostra
