// CPicEmu internals, inline for the step loop: what every step does after its instruction -
// Timer0 and its prescaler, the three interrupt events, EEPROM write progress, step counting.
// Interrupts are taken only in the step their event happens; flags are never polled.
#pragma once

#include "pic_emu.h"
#include "pic_emu_eeprom.h"
#include "pic_emu_registers.h"
#include "pic_registers.h"

#include <algorithm>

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

// Steps until the one in which a Timer0 tick takes TMR0 to 0, counted from the next step.
inline int CPicEmu::StepsToTimer0Overflow() const
{
    const int ticks = 0x100 - Regs[velostra::Reg::Tmr0]; // TMR0 = 0 needs 256 ticks
    if (PsaLatch != 0) {
        return ticks;
    }
    const int firstTick = PrescaleRate - (PrescaleCount & (PrescaleRate - 1));
    return firstTick + (ticks - 1) * PrescaleRate;
}

// Picks the next checked step of a run: the first at which the per-step sequence can do more
// than count (a Timer0 overflow that interrupts, an EEPROM write completing, a PORTB level
// that differs from the one the edge and change tests last saw), a port check that will find
// a difference, or the run's last step. The steps before it are the unchecked steps.
inline void CPicEmu::ScheduleCheckedStep()
{
    namespace Reg = velostra::Reg;
    int steps = RunMaxSteps - RunStepsDone;
    if (GieLatch != 0 && T0ieLatch != 0) {
        steps = std::min(steps, StepsToTimer0Overflow());
    }
    if (EeWriteState == EeWriteInProgress) {
        steps = std::min(steps, EeWriteCount >= 0 ? velostra::EepromWriteSteps -
                                                        EeWriteCount % velostra::EepromWriteSteps
                                                  : 1);
    }
    const int portB = Regs[Reg::PortB];
    const bool portsSeen =
        !WatchPorts || (Regs[Reg::PortA] == WatchLastPortA && portB == WatchLastPortB);
    const bool divisorValid =
        PrescaleRate >= 2 && PrescaleRate <= 0x100 && (PrescaleRate & (PrescaleRate - 1)) == 0;
    if (PrevPortB != portB || PrevRB0 != (portB & 1) || !portsSeen || !divisorValid) {
        steps = 1;
    }
    RunRemaining = steps;
    RunIntervalSteps = steps;
    // INTCON writes end at a checked step, so this holds until the next one is scheduled.
    PortWritesChecked = WatchPorts || (GieLatch != 0 && (InteLatch != 0 || RbieLatch != 0));
}

// Applies the unchecked steps executed since the last update: each one counted, advanced the
// prescaler and ticked TMR0 as the per-step sequence does, with nothing else to do.
inline void CPicEmu::ApplyUncheckedSteps()
{
    const int steps = RunIntervalSteps - RunRemaining;
    if (steps <= 0) {
        return;
    }
    RunIntervalSteps = RunRemaining;
    RunStepsDone += steps;
    InstructionCount =
        static_cast<int>(static_cast<unsigned>(InstructionCount) + static_cast<unsigned>(steps));
    if (EeWriteState == EeWriteInProgress) {
        EeWriteCount += steps;
    }
    const int count = PrescaleCount + steps;
    const int ticks = PsaLatch != 0 ? steps : count / PrescaleRate - PrescaleCount / PrescaleRate;
    Regs[velostra::Reg::Tmr0] = static_cast<uint8_t>(Regs[velostra::Reg::Tmr0] + ticks);
    PrescaleCount = static_cast<uint8_t>(count);
}

// Makes the step in progress a checked one: called after any change that can move or create
// an event (INTCON, OPTION, TMR0, the EEPROM write state, a port write the check must see).
inline void CPicEmu::CheckThisStep()
{
    RunIntervalSteps -= RunRemaining - 1;
    RunRemaining = 1;
}

// The checked step's end: the unchecked steps before it applied, then the whole per-step
// sequence. Returns false when the run ends here: its last step, or a port check that finds
// a difference. Otherwise schedules the next checked step.
inline bool CPicEmu::FinishCheckedStep()
{
    namespace Reg = velostra::Reg;
    RunRemaining = 1;
    ApplyUncheckedSteps();
    RunRemaining = 0;
    RunIntervalSteps = 0;
    FinishStep();
    ++RunStepsDone;
    if (RunStepsDone >= RunMaxSteps) {
        return false;
    }
    if (WatchPorts && (Regs[Reg::PortA] != WatchLastPortA || Regs[Reg::PortB] != WatchLastPortB)) {
        return false;
    }
    ScheduleCheckedStep();
    return true;
}

// After the program stored a port byte. The port check must see a difference from the bytes
// it saw last, and with GIE and INTE or RBIE set the edge and change tests must see the new
// PORTB. Otherwise the step stays unchecked, and for PORTB it takes the previous-level update
// of its end now.
inline void CPicEmu::OnPortWritten(int address)
{
    namespace Reg = velostra::Reg;
    const int portB = Regs[Reg::PortB];
    if (!PortWritesChecked) {
        if (address == Reg::PortB && RunRemaining > 1) {
            PrevRB0 = portB & 1;
            PrevPortB = portB;
        }
        return;
    }
    if (WatchPorts && (Regs[Reg::PortA] != WatchLastPortA || portB != WatchLastPortB)) {
        CheckThisStep();
    }
    if (address != Reg::PortB) {
        return;
    }
    if (GieLatch != 0 && (InteLatch != 0 || RbieLatch != 0)) {
        CheckThisStep();
    }
    if (RunRemaining > 1) {
        PrevRB0 = portB & 1;
        PrevPortB = portB;
    }
}
