// CPicEmu internals, inline for the step loop: the data EEPROM behind EEDATA, EEADR, EECON1
// and EECON2 - the 55/AA unlock sequence, BSF-triggered reads and writes, and the write that
// completes 30 counted steps after it starts.
#pragma once

#include "pic_emu.h"
#include "pic_emu_registers.h"
#include "pic_registers.h"

// Runs after every store into EECON2: 0x55 (re)starts the sequence, even over a write in
// progress; 0xAA completes it only right after 0x55, other values in between notwithstanding.
inline void CPicEmu::AdvanceEepromUnlock(uint8_t value)
{
    // A write in progress counts the steps so far; abandoning it ends the count.
    ApplyUncheckedSteps();
    CheckThisStep();
    if (value == velostra::EepromUnlock1) {
        EeWriteState = EeUnlockFirst;
    } else if (value == velostra::EepromUnlock2 && EeWriteState == EeUnlockFirst) {
        EeWriteState = EeUnlocked;
    }
}

// Runs after a BSF has stored a bit of EECON1 (only BSF triggers; other writes just store).
// RD reads at once; WR starts a write if the sequence is complete and WREN is set.
inline void CPicEmu::OnEecon1BitSet(int bit)
{
    namespace Reg = velostra::Reg;
    if (bit == velostra::EeCon1Bit::RdNumber) {
        Regs[Reg::EeData] = Eeprom[Regs[Reg::EeAdr] & velostra::EepromAddressMask];
    } else if (bit == velostra::EeCon1Bit::WrNumber) {
        if (EeWriteState == EeUnlocked && (Regs[Reg::EeCon1] & velostra::EeCon1Bit::WREN) != 0) {
            ApplyUncheckedSteps(); // the steps so far ran without a write in progress
            EeWriteState = EeWriteInProgress;
            CheckThisStep();
        }
    }
}

// Called in counted steps while a write is in progress. EEADR and EEDATA are taken as they
// are at completion. The completion interrupt sets INTF and the step still counts.
inline void CPicEmu::AdvanceEepromWrite()
{
    namespace Reg = velostra::Reg;
    namespace EeCon1Bit = velostra::EeCon1Bit;
    ++EeWriteCount;
    if (EeWriteCount % velostra::EepromWriteSteps != 0) {
        return;
    }
    Eeprom[Regs[Reg::EeAdr] & velostra::EepromAddressMask] = Regs[Reg::EeData];
    EeWriteState = EeIdle;
    EeWriteCount = 0;
    Regs[Reg::EeCon1] =
        static_cast<uint8_t>((Regs[Reg::EeCon1] & ~EeCon1Bit::WR) | EeCon1Bit::EEIF);
    if (GieLatch != 0 && EeieLatch != 0) {
        EnterInterrupt(velostra::IntconBit::INTF);
    }
}
