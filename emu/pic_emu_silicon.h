// CPicEmu internals of the silicon model, inline for its run loop: the register door (banks by
// RP0, INDF through FSR, every side effect), Timer0 computed from the cycle count, the
// watchdog's time-out, the pins behind PORTA and PORTB, and the EEPROM control registers.
#pragma once

#include "pic_emu.h"
#include "pic_registers.h"

#include <algorithm>

// The register file as the running program sees it, by data address (bit 7: bank 1).
inline uint8_t CPicEmu::SiliconRead(int address)
{
    namespace Reg = velostra::Reg;
    const int f = address & velostra::FileAddressMask;
    if (f >= Reg::GeneralFirst && f <= Reg::GeneralLast) {
        return Regs[f];
    }
    const bool bank1 = (address & Reg::Bank1) != 0;
    switch (f) {
    case Reg::Indf: {
        // FSR holds the whole address, bit 7 the bank; INDF through INDF (FSR 00 or 80) reads 0.
        const int target = Regs[Reg::Fsr];
        return (target & velostra::FileAddressMask) == Reg::Indf ? 0 : SiliconRead(target);
    }
    case Reg::Tmr0:
        return bank1 ? Regs[Reg::Option] : Tmr0Value(Cycles);
    case Reg::Pcl:
        // The counter has already moved past the instruction being executed.
        return static_cast<uint8_t>(PC + 1);
    case Reg::Status:
    case Reg::Fsr:
    case Reg::Pclath:
    case Reg::Intcon:
        return Regs[f];
    case Reg::PortA:
        return bank1 ? Regs[Reg::TrisA]
                     : static_cast<uint8_t>(Regs[Reg::PortA] & velostra::PortAPins);
    case Reg::PortB:
        if (bank1) {
            return Regs[Reg::TrisB];
        }
        PortBReadLatch = Regs[Reg::PortB]; // ends an RB7-RB4 mismatch
        return Regs[Reg::PortB];
    case Reg::EeData:
        return bank1 ? Regs[Reg::EeCon1] : Regs[Reg::EeData];
    case Reg::EeAdr:
        return bank1 ? 0 : Regs[Reg::EeAdr]; // EECON2 is not a register: it reads 0
    default:
        return 0; // 07 and 50-7F are not implemented
    }
}

inline void CPicEmu::SiliconWrite(int address, uint8_t value)
{
    namespace Reg = velostra::Reg;
    namespace StatusBit = velostra::StatusBit;
    const int f = address & velostra::FileAddressMask;
    if (f >= Reg::GeneralFirst && f <= Reg::GeneralLast) {
        Regs[f] = value;
        return;
    }
    const bool bank1 = (address & Reg::Bank1) != 0;
    switch (f) {
    case Reg::Indf: {
        const int target = Regs[Reg::Fsr];
        if ((target & velostra::FileAddressMask) != Reg::Indf) {
            SiliconWrite(target, value);
        }
        break;
    }
    case Reg::Tmr0:
        if (bank1) {
            WriteSiliconOption(value);
        } else {
            Tmr0Write(value);
        }
        break;
    case Reg::Pcl: {
        // A jump to PCLATH<4:0>:value within the 1K words, taking a second cycle. PC is left
        // one short, so the instruction's own advance lands on the target.
        const int target = ((Regs[Reg::Pclath] << 8) | value) & velostra::ProgramMemoryMask;
        WriteShared(Reg::Pcl, value);
        PC = (target - 1) & velostra::ProgramMemoryMask;
        ++Cycles;
        break;
    }
    case Reg::Status: {
        constexpr uint8_t readOnly = StatusBit::TO | StatusBit::PD;
        WriteShared(Reg::Status,
                    static_cast<uint8_t>((value & ~readOnly) | (Regs[Reg::Status] & readOnly)));
        break;
    }
    case Reg::Fsr:
        WriteShared(Reg::Fsr, value);
        break;
    case Reg::PortA:
    case Reg::PortB:
        if (bank1) {
            WriteTris(f | Reg::Bank1, value);
        } else {
            WritePortLatch(f, value);
        }
        break;
    case Reg::EeData:
        if (bank1) {
            WriteSiliconEecon1(value);
        } else {
            Regs[Reg::EeData] = value;
        }
        break;
    case Reg::EeAdr:
        if (!bank1) {
            Regs[Reg::EeAdr] = value;
        } else if (value == velostra::EepromUnlock1) {
            EeUnlockStage = 1; // EECON2: 55h, then AAh, then WR
        } else {
            EeUnlockStage = value == velostra::EepromUnlock2 && EeUnlockStage == 1 ? 2 : 0;
        }
        break;
    case Reg::Pclath:
        WriteShared(Reg::Pclath, static_cast<uint8_t>(value & velostra::PclathBit::Implemented));
        break;
    case Reg::Intcon:
        WriteSiliconIntcon(value);
        break;
    default:
        break; // 07 and 50-7F ignore writes
    }
}

// The five registers both banks show keep both storage bytes equal.
inline void CPicEmu::WriteShared(int f, uint8_t value)
{
    Regs[f] = value;
    Regs[f | velostra::Reg::Bank1] = value;
}

// The run loop looks at its state again after the instruction in progress.
inline void CPicEmu::RequestCheckpoint() { RunDeadline = 0; }

// Sets an INTCON flag; with its enable bit set a checkpoint decides on an entry or a wake-up.
inline void CPicEmu::SetIntconFlag(uint8_t flag)
{
    namespace Reg = velostra::Reg;
    const uint8_t intcon = Regs[Reg::Intcon];
    if ((intcon & flag) == 0) {
        WriteShared(Reg::Intcon, static_cast<uint8_t>(intcon | flag));
        if ((intcon & (flag << 3)) != 0) { // T0IE, INTE, RBIE sit three bits above their flags
            RequestCheckpoint();
        }
    }
}

// An enabled interrupt flag is set: with GIE it interrupts, asleep it wakes the chip.
inline bool CPicEmu::InterruptCondition() const
{
    namespace Reg = velostra::Reg;
    const uint8_t intcon = Regs[Reg::Intcon];
    return ((intcon >> 3) & intcon & 0x07) != 0 ||
           ((intcon & velostra::IntconBit::EEIE) != 0 &&
            (Regs[Reg::EeCon1] & velostra::EeCon1Bit::EEIF) != 0);
}

// The edge detectors on the pins: RB0/INT (edge by INTEDG sets INTF, whatever TRISB says),
// RB7-RB4 inputs against PORTB as last read (RBIF), and RA4/T0CKI for Timer0's counter mode
// (edge by T0SE; not while asleep). Called at checkpoints, which follow every pin change.
inline void CPicEmu::SamplePins()
{
    namespace Reg = velostra::Reg;
    namespace OptionBit = velostra::OptionBit;
    const uint8_t pinsB = Regs[Reg::PortB];
    if (((pinsB ^ SeenPinsB) & velostra::Rb0IntPin) != 0) {
        const bool rising = (pinsB & velostra::Rb0IntPin) != 0;
        if (rising == ((Regs[Reg::Option] & OptionBit::INTEDG) != 0)) {
            SetIntconFlag(velostra::IntconBit::INTF);
        }
    }
    SeenPinsB = pinsB;
    if (((pinsB ^ PortBReadLatch) & Regs[Reg::TrisB] & velostra::PortBChangePins) != 0) {
        SetIntconFlag(velostra::IntconBit::RBIF);
    }
    const uint8_t pinsA = Regs[Reg::PortA];
    if (((pinsA ^ SeenPinsA) & velostra::Ra4T0ckiPin) != 0 &&
        (Regs[Reg::Option] & OptionBit::T0CS) != 0 && !Sleeping) {
        const bool rising = (pinsA & velostra::Ra4T0ckiPin) != 0;
        if (rising != ((Regs[Reg::Option] & OptionBit::T0SE) != 0)) {
            Tmr0CountEdge();
        }
    }
    SeenPinsA = pinsA;
}

// A program write of PORTA or PORTB: the latch takes the byte, the output pins (TRIS bit 0)
// show it. An RB0 edge sets INTF at once; a checkpoint follows when it may interrupt, when
// RA4 changed, or when the port check must see the new bytes.
inline void CPicEmu::WritePortLatch(int port, uint8_t value)
{
    namespace Reg = velostra::Reg;
    const bool portA = port == Reg::PortA;
    const uint8_t latch = portA ? static_cast<uint8_t>(value & velostra::PortAPins) : value;
    (portA ? PortALatch : PortBLatch) = latch;
    const uint8_t tris = Regs[port | Reg::Bank1];
    const uint8_t before = Regs[port];
    uint8_t pins = static_cast<uint8_t>((before & tris) | (latch & ~tris));
    if (portA) {
        pins = static_cast<uint8_t>(pins & velostra::PortAPins);
    }
    Regs[port] = pins;
    const uint8_t changed = static_cast<uint8_t>(before ^ pins);
    if (changed == 0) {
        return;
    }
    if (portA) {
        if ((changed & velostra::Ra4T0ckiPin) != 0) {
            RequestCheckpoint();
        }
    } else if ((changed & velostra::Rb0IntPin) != 0) {
        const bool rising = (pins & velostra::Rb0IntPin) != 0;
        SeenPinsB =
            static_cast<uint8_t>((SeenPinsB & ~velostra::Rb0IntPin) | (pins & velostra::Rb0IntPin));
        if (rising == ((Regs[Reg::Option] & velostra::OptionBit::INTEDG) != 0)) {
            SetIntconFlag(velostra::IntconBit::INTF);
        }
    }
    if (WatchPorts && (Regs[Reg::PortA] != WatchLastPortA || Regs[Reg::PortB] != WatchLastPortB)) {
        RequestCheckpoint();
    }
}

// TRISA or TRISB: pins turned to outputs show their latch bits; inputs keep their level.
inline void CPicEmu::WriteTris(int tris, uint8_t value)
{
    namespace Reg = velostra::Reg;
    const bool trisA = tris == Reg::TrisA;
    const uint8_t stored = trisA ? static_cast<uint8_t>(value & velostra::PortAPins) : value;
    Regs[tris] = stored;
    const int port = tris & velostra::FileAddressMask;
    const uint8_t latch = trisA ? PortALatch : PortBLatch;
    Regs[port] = static_cast<uint8_t>((Regs[port] & stored) | (latch & ~stored));
    RequestCheckpoint();
}

// OPTION: Timer0 counts at the old setting up to now. Moving the prescaler between Timer0
// and the watchdog clears its count; a new ratio only picks another stage of the same count.
inline void CPicEmu::WriteSiliconOption(uint8_t value)
{
    namespace OptionBit = velostra::OptionBit;
    Tmr0Rebase(Cycles);
    const uint8_t before = Regs[velostra::Reg::Option];
    Regs[velostra::Reg::Option] = value;
    if (((before ^ value) & OptionBit::PSA) != 0) {
        Tmr0PrescaleBase = 0;
    }
    RequestCheckpoint();
}

// INTCON: all bits as written, except that an RB7-RB4 mismatch still in place sets RBIF again.
inline void CPicEmu::WriteSiliconIntcon(uint8_t value)
{
    namespace Reg = velostra::Reg;
    WriteShared(Reg::Intcon, value);
    if (((Regs[Reg::PortB] ^ PortBReadLatch) & Regs[Reg::TrisB] & velostra::PortBChangePins) != 0) {
        WriteShared(Reg::Intcon, static_cast<uint8_t>(value | velostra::IntconBit::RBIF));
    }
    RequestCheckpoint();
}

// EECON1: EEIF, WRERR and WREN as written; RD and WR can only be set. RD reads the byte at
// once and clears itself. WR starts a write only right after the 55h/AAh sequence and with
// WREN set; EEADR and EEDATA are taken now, and WR stays set until the write completes.
inline void CPicEmu::WriteSiliconEecon1(uint8_t value)
{
    namespace Reg = velostra::Reg;
    namespace EeCon1Bit = velostra::EeCon1Bit;
    const uint8_t before = Regs[Reg::EeCon1];
    uint8_t next =
        static_cast<uint8_t>((value & (EeCon1Bit::EEIF | EeCon1Bit::WRERR | EeCon1Bit::WREN)) |
                             (before & EeCon1Bit::WR));
    if ((value & EeCon1Bit::RD) != 0) {
        Regs[Reg::EeData] = Eeprom[Regs[Reg::EeAdr] & velostra::EepromAddressMask];
    }
    if ((value & EeCon1Bit::WR) != 0 && (before & EeCon1Bit::WR) == 0) {
        if (EeUnlockStage == 2 && (next & EeCon1Bit::WREN) != 0) {
            next = static_cast<uint8_t>(next | EeCon1Bit::WR);
            EeWriteAddress = Regs[Reg::EeAdr];
            EeWriteData = Regs[Reg::EeData];
            EeWriteDoneAt = Cycles + CyclesForMicroseconds(velostra::EepromWriteTimeUs);
        }
        EeUnlockStage = 0;
    }
    Regs[Reg::EeCon1] = next;
    RequestCheckpoint();
}

// Timer0. With T0CS = 0 every cycle feeds it (not asleep: the oscillator stops); the ratio is
// 1 with the prescaler at the watchdog (PSA = 1), else 2^(PS + 1). The prescaler is an 8-bit
// ripple counter: TMR0 counts each time the stage the ratio selects wraps.
inline int CPicEmu::Tmr0Ratio() const
{
    const uint8_t option = Regs[velostra::Reg::Option];
    return (option & velostra::OptionBit::PSA) != 0 ? 1 : 2 << (option & velostra::OptionBit::PS);
}

inline bool CPicEmu::Tmr0CountsCycles() const
{
    return (Regs[velostra::Reg::Option] & velostra::OptionBit::T0CS) == 0 && !Sleeping;
}

inline uint64_t CPicEmu::Tmr0FedCycles(uint64_t now) const
{
    return Tmr0CountsCycles() && now > Tmr0FeedFrom ? now - Tmr0FeedFrom : 0;
}

inline uint8_t CPicEmu::Tmr0Value(uint64_t now) const
{
    const auto ratio = static_cast<uint64_t>(Tmr0Ratio());
    const auto start = static_cast<uint64_t>(Tmr0PrescaleBase);
    const uint64_t total = start + Tmr0FedCycles(now);
    return static_cast<uint8_t>(Tmr0Base + total / ratio - start / ratio);
}

// Takes the count up to `now` into the base values, so that the setting can change.
inline void CPicEmu::Tmr0Rebase(uint64_t now)
{
    const uint64_t total = static_cast<uint64_t>(Tmr0PrescaleBase) + Tmr0FedCycles(now);
    Tmr0Base = Tmr0Value(now);
    Tmr0PrescaleBase = static_cast<int>(total & velostra::PrescalerMask);
    Tmr0FeedFrom = std::max(Tmr0FeedFrom, now);
}

// A program write of TMR0 clears the prescaler count and inhibits the increment for the
// write's cycle and the next one.
inline void CPicEmu::Tmr0Write(uint8_t value)
{
    Tmr0Base = value;
    Tmr0PrescaleBase = 0;
    Tmr0FeedFrom = Cycles + 2;
    RequestCheckpoint();
}

// One counted T0CKI edge in counter mode.
inline void CPicEmu::Tmr0CountEdge()
{
    Tmr0Rebase(Cycles);
    Tmr0PrescaleBase = (Tmr0PrescaleBase + 1) & velostra::PrescalerMask;
    if (Tmr0PrescaleBase % Tmr0Ratio() != 0) {
        return;
    }
    Tmr0Base = static_cast<uint8_t>(Tmr0Base + 1);
    if (Tmr0Base == 0) {
        SetIntconFlag(velostra::IntconBit::T0IF);
    }
}

// The cycle at which TMR0 wraps to 0 and sets T0IF, counting cycles; NoEvent otherwise.
inline uint64_t CPicEmu::Tmr0OverflowCycle() const
{
    if (!Tmr0CountsCycles()) {
        return NoEvent;
    }
    // The count must pass the 256 - TMR0 more multiples of the ratio.
    const auto ratio = static_cast<uint64_t>(Tmr0Ratio());
    const auto start = static_cast<uint64_t>(Tmr0PrescaleBase);
    const uint64_t wraps = start / ratio + static_cast<uint64_t>(0x100 - Tmr0Base);
    return Tmr0FeedFrom + wraps * ratio - start;
}

inline bool CPicEmu::WatchdogEnabled() const
{
    return (ConfigWord & velostra::ConfigBit::WDTE) != 0;
}

// 18 ms after the last clear, times the prescaler's 2^PS when it is assigned to the watchdog.
inline uint64_t CPicEmu::WatchdogTimeoutCycle() const
{
    if (!WatchdogEnabled()) {
        return NoEvent;
    }
    const uint8_t option = Regs[velostra::Reg::Option];
    const int shift =
        (option & velostra::OptionBit::PSA) != 0 ? option & velostra::OptionBit::PS : 0;
    return WatchdogClearedAt + (CyclesForMicroseconds(velostra::WatchdogPeriodUs) << shift);
}

inline void CPicEmu::ClearWatchdog(uint64_t now) { WatchdogClearedAt = now; }

// Instruction cycles (4 clocks each) in `us` microseconds, at least one.
inline uint64_t CPicEmu::CyclesForMicroseconds(long long us) const
{
    const long long cycles = ClockHz * us / 4000000;
    return static_cast<uint64_t>(std::max(1LL, cycles));
}

// The oscillator start-up timer after SLEEP: 1024 clocks with XT, HS and LP, none with RC.
inline int CPicEmu::OscillatorStartupCycles() const
{
    return (ConfigWord & velostra::ConfigBit::FOSC) == velostra::OscillatorRc
               ? 0
               : velostra::OscillatorStartupTosc / 4;
}
