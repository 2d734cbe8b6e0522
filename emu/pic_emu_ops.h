// The run loop's executable form of a decoded instruction: its kind, specialised once when the
// program is decoded by the class of its register operand, so the loop never tests the class.
#pragma once

#include <cstdint>

namespace velostra {

// Register operand classes, each reached without going through the whole register door:
// general-purpose RAM 0C-4F (the same bytes in both banks, no side effects), 05 and 06
// (PORTA/PORTB, or TRISA/TRISB with RP0 set), and STATUS. Every other address is "Register".
enum class TOperand : uint8_t { Gpr, Port, Status, Register };

// Operation code of a kind (InstructionKind, 0-36) and the class of its register operand;
// kinds without a register operand use Register.
constexpr uint8_t OpCode(int kind, TOperand operand)
{
    return static_cast<uint8_t>(kind * 4 + static_cast<int>(operand));
}

// Placed over the operation at the breakpoint for the length of a run.
constexpr uint8_t BreakpointOpCode = 0xFF;

struct TOp {
    uint8_t Code = 0;
    uint8_t F = 0;       // register address f (0-7F)
    uint8_t K = 0;       // literal k8
    uint8_t Bit = 0;     // b of the bit instructions
    uint8_t BitMask = 0; // 1 << b
    bool ToFile = false; // d = 1: the result goes to the register, else to W
    uint16_t Target = 0; // k11 of CALL and GOTO
};

} // namespace velostra
