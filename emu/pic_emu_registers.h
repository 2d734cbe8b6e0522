// CPicEmu internals, inline for the step loop: the one door through which the running program
// reads and writes the register file (bank redirection, double storage, every side effect),
// plus PCL and the ring stack.
#pragma once

#include "pic_emu.h"
#include "pic_registers.h"

// 01, 05, 06, 08 and 09 are redirected to their bank-1 register while STATUS.RP0 is set;
// callers pass only those addresses.
inline int CPicEmu::BankedAddress(int f) const
{
    return (Regs[velostra::Reg::Status] & velostra::StatusBit::RP0) != 0 ? f | velostra::Reg::Bank1
                                                                         : f;
}

inline uint8_t CPicEmu::ReadRegister(int f)
{
    namespace Reg = velostra::Reg;
    f &= 0x7F;
    if (f >= Reg::GeneralFirst && f <= Reg::GeneralLast) {
        return Regs[f]; // the same bytes from both banks
    }
    switch (f) {
    case Reg::Tmr0:
        ApplyUncheckedSteps(); // TMR0 as it stands after the steps run so far
        return Regs[BankedAddress(f)];
    case Reg::PortA:
    case Reg::PortB:
    case Reg::EeData:
    case Reg::EeAdr:
        return Regs[BankedAddress(f)];
    case Reg::Pcl:
    case Reg::Status:
    case Reg::Fsr:
    case Reg::Pclath:
    case Reg::Intcon:
        return Regs[f]; // shared registers read their bank-0 copy
    default:
        return 0; // INDF (no indirect addressing), 07 and 50-7F are not implemented
    }
}

inline void CPicEmu::WriteRegister(int f, uint8_t value)
{
    namespace Reg = velostra::Reg;
    namespace IntconBit = velostra::IntconBit;
    f &= 0x7F;
    if (f >= Reg::GeneralFirst && f <= Reg::GeneralLast) {
        Regs[f] = value;
        return;
    }
    switch (f) {
    case Reg::Tmr0:
        if (BankedAddress(f) == Reg::Option) {
            WriteOption(value);
        } else {
            ApplyUncheckedSteps();
            Regs[Reg::Tmr0] = value; // the prescaler count runs on
            CheckThisStep();         // the overflow moves
        }
        break;
    case Reg::PortA:
    case Reg::PortB: {
        const int address = BankedAddress(f);
        Regs[address] = value; // all 8 bits, whatever TRIS says
        if (address == f) {
            OnPortWritten(address);
        }
        break;
    }
    case Reg::EeData:
        Regs[BankedAddress(f)] = value;
        break;
    case Reg::EeAdr:
        if (BankedAddress(f) == Reg::EeCon2) {
            Regs[Reg::EeCon2] = value;
            AdvanceEepromUnlock(value);
        } else {
            Regs[Reg::EeAdr] = value;
        }
        break;
    case Reg::Pcl:
        Regs[Reg::Pcl] = value;
        Regs[Reg::Pcl | Reg::Bank1] = value;
        // PC still holds this instruction's address; the normal advance follows.
        PC = (PC & 0x1F00) | value;
        break;
    case Reg::Status:
    case Reg::Fsr:
    case Reg::Pclath:
        Regs[f] = value;
        Regs[f | Reg::Bank1] = value;
        break;
    case Reg::Intcon:
        Regs[Reg::Intcon] = value;
        Regs[Reg::Intcon | Reg::Bank1] = value;
        GieLatch = (value & IntconBit::GIE) != 0 ? 1 : 0;
        EeieLatch = (value & IntconBit::EEIE) != 0 ? 1 : 0;
        T0ieLatch = (value & IntconBit::T0IE) != 0 ? 1 : 0;
        InteLatch = (value & IntconBit::INTE) != 0 ? 1 : 0;
        RbieLatch = (value & IntconBit::RBIE) != 0 ? 1 : 0;
        CheckThisStep(); // the enables decide which events the next steps must look for
        break;
    default:
        break; // INDF, 07 and 50-7F ignore writes
    }
}

// OPTION by register write or by the OPTION instruction: store, then latch the prescaler
// divisor, PSA and INTEDG that Timer0 and RB0/INT follow.
inline void CPicEmu::WriteOption(uint8_t value)
{
    namespace OptionBit = velostra::OptionBit;
    ApplyUncheckedSteps(); // the steps so far counted at the old divisor
    Regs[velostra::Reg::Option] = value;
    PrescaleRate = velostra::PrescaleDivisors[value & OptionBit::PS];
    PsaLatch = (value & OptionBit::PSA) != 0 ? 1 : 0;
    IntedgLatch = (value & OptionBit::INTEDG) != 0 ? 1 : 0;
    CheckThisStep();
}

inline void CPicEmu::SetPCL(int address)
{
    const auto low = static_cast<uint8_t>(address & 0xFF);
    Regs[velostra::Reg::Pcl] = low;
    Regs[velostra::Reg::Pcl | velostra::Reg::Bank1] = low;
}

// The stack is a ring of 8: a ninth push overwrites the oldest entry, and pops keep cycling.
inline void CPicEmu::PushAddress(int address)
{
    StackPtr = static_cast<uint8_t>((StackPtr + 1) % StackDepth);
    Stack[StackPtr] = address;
}

inline void CPicEmu::PushPC() { PushAddress(PC); }

// The entry on top, kept within the 13-bit counter, then the pointer steps back.
inline int CPicEmu::PopAddress()
{
    const int address = Stack[StackPtr] & velostra::PcMask;
    StackPtr = static_cast<uint8_t>(StackPtr == 0 ? StackDepth - 1 : StackPtr - 1);
    return address;
}
