// CPicEmu internals, inline for the step loop: what every step does after its instruction -
// Timer0 and its prescaler, the three interrupt events, EEPROM write progress, step counting.
// Interrupts are taken only in the step their event happens; flags are never polled.
#pragma once

#include "pic_emu.h"
#include "pic_emu_eeprom.h"
#include "pic_emu_registers.h"
#include "pic_registers.h"

// Push the address the program would continue at, jump to the vector, and write INTCON with
// GIE cleared and the event's flag set, which also drops GieLatch.
inline void CPicEmu::EnterInterrupt(uint8_t flag)
{
    namespace Reg = velostra::Reg;
    PushPC();
    PC = velostra::InterruptVector;
    SetPCL(PC);
    WriteRegister(Reg::Intcon,
                  static_cast<uint8_t>((Regs[Reg::Intcon] & ~velostra::IntconBit::GIE) | flag));
}

inline void CPicEmu::FinishStep()
{
    namespace Reg = velostra::Reg;
    namespace IntconBit = velostra::IntconBit;
    const uint8_t portB = Regs[Reg::PortB];
    const int rb0 = portB & 1;

    // Timer0 counts steps: every step with PSA = 1, else when the prescaler count is a
    // multiple of the divisor (a power of two, so a mask does the modulo).
    PrescaleCount = static_cast<uint8_t>(PrescaleCount + 1);
    if (PsaLatch != 0 || (PrescaleCount & (PrescaleRate - 1)) == 0) {
        Regs[Reg::Tmr0] = static_cast<uint8_t>(Regs[Reg::Tmr0] + 1);
        if (Regs[Reg::Tmr0] == 0 && GieLatch != 0 && T0ieLatch != 0) {
            EnterInterrupt(IntconBit::T0IF);
            return; // not counted
        }
    }

    if (GieLatch != 0) {
        // RB0/INT: the edge chosen by INTEDG between the end of the last step and now,
        // whether RB0 is an input or an output.
        if (InteLatch != 0) {
            const bool edge =
                IntedgLatch != 0 ? (PrevRB0 == 0 && rb0 == 1) : (PrevRB0 == 1 && rb0 == 0);
            if (edge) {
                EnterInterrupt(IntconBit::INTF);
                return;
            }
        }
        // PORTB change on any pin whose TRISB bit marks it as an input.
        if (RbieLatch != 0) {
            const int trisB = Regs[Reg::TrisB];
            if ((trisB & PrevPortB) != (portB & trisB)) {
                EnterInterrupt(IntconBit::RBIF);
                return;
            }
        }
    }

    if (EeWriteState == EeWriteInProgress) {
        AdvanceEepromWrite();
    }

    PrevRB0 = rb0;
    PrevPortB = portB;
    // Wraps instead of overflowing after 2^31 steps (about 14 minutes at 10 MHz).
    InstructionCount = static_cast<int>(static_cast<unsigned>(InstructionCount) + 1u);
}
