// CPicEmu's silicon model: the run loop over the same decoded operations as the simple model,
// counting instruction cycles, with DC, PCLATH, INDF/FSR, SLEEP, the watchdog and the data
// sheet's resets. Between two checkpoints the loop only executes and counts cycles; a
// checkpoint (an event's cycle, a register write with side effects, the run's end) samples the
// pins, handles due events, passes sleep and enters interrupts.
#include "pic_emu_silicon.h"
#include "pic_decode.h"
#include "pic_emu.h"
#include "pic_emu_ops.h"
#include "pic_emu_registers.h"
#include "pic_emu_timer.h" // with it, every inline helper pic_emu_registers.h calls
#include "pic_registers.h"

#include <algorithm>
#include <climits>

namespace {

using velostra::OpCode;
using velostra::TOp;
using velostra::TOperand;

constexpr long long MinClockHz = 4;
constexpr long long MaxClockHz = 1000000000000LL;

} // namespace

// The state the loop keeps in machine registers: PC, W, STATUS, the cycle and instruction
// counts and the next checkpoint. WriteBack hands them to the fields before the register door
// or a checkpoint looks at them; Reload takes back what those can change.
struct CPicEmu::TSiliconRun {
    CPicEmu& Emu;
    int Pc = 0;
    uint8_t W = 0;
    uint8_t Status = 0;
    uint64_t Cycles = 0;
    uint64_t Deadline = 0;
    unsigned Instructions = 0;
    uint8_t PendingFlags = 0; // C, DC and Z of the last sum or difference

    [[gnu::always_inline]] void WriteBack()
    {
        namespace Reg = velostra::Reg;
        Emu.PC = Pc;
        Emu.W = W;
        Emu.Regs[Reg::Status] = Status;
        Emu.Regs[Reg::Status | Reg::Bank1] = Status;
        Emu.Cycles = Cycles;
        Emu.RunDeadline = Deadline;
        Emu.InstructionCount = static_cast<int>(Instructions);
    }

    [[gnu::always_inline]] void Reload()
    {
        Pc = Emu.PC;
        W = Emu.W;
        Status = Emu.Regs[velostra::Reg::Status];
        Cycles = Emu.Cycles;
        Deadline = Emu.RunDeadline;
        Instructions = static_cast<unsigned>(Emu.InstructionCount);
    }

    [[gnu::always_inline]] bool Bank1Selected() const
    {
        return (Status & velostra::StatusBit::RP0) != 0;
    }

    // Register operands by class: RAM and STATUS directly, the ports with their latches and
    // pins, everything else through the door.
    template <TOperand Class> [[gnu::always_inline]] uint8_t Read(int f)
    {
        namespace Reg = velostra::Reg;
        if constexpr (Class == TOperand::Gpr) {
            return Emu.Regs[f];
        } else if constexpr (Class == TOperand::Status) {
            return Status;
        } else if constexpr (Class == TOperand::Port) {
            if (Bank1Selected()) {
                return Emu.Regs[f | Reg::Bank1]; // TRISA / TRISB
            }
            if (f == Reg::PortA) {
                return static_cast<uint8_t>(Emu.Regs[Reg::PortA] & velostra::PortAPins);
            }
            Emu.PortBReadLatch = Emu.Regs[Reg::PortB];
            return Emu.PortBReadLatch;
        } else {
            WriteBack();
            return Emu.SiliconRead(Bank1Selected() ? f | Reg::Bank1 : f);
        }
    }

    template <TOperand Class> [[gnu::always_inline]] void Write(int f, uint8_t value)
    {
        namespace Reg = velostra::Reg;
        if constexpr (Class == TOperand::Gpr) {
            Emu.Regs[f] = value;
        } else if constexpr (Class == TOperand::Status) {
            constexpr uint8_t readOnly = velostra::StatusBit::TO | velostra::StatusBit::PD;
            Status = static_cast<uint8_t>((value & ~readOnly) | (Status & readOnly));
        } else if constexpr (Class == TOperand::Port) {
            if (Bank1Selected()) {
                WriteBack();
                Emu.WriteTris(f | Reg::Bank1, value);
                Reload();
            } else {
                Emu.RunDeadline = Deadline;
                Emu.WritePortLatch(f, value);
                Deadline = Emu.RunDeadline;
            }
        } else {
            WriteBack();
            Emu.SiliconWrite(Bank1Selected() ? f | Reg::Bank1 : f, value);
            Reload();
        }
    }

    // "Store": d = 1 writes the register, d = 0 writes W.
    template <TOperand Class> [[gnu::always_inline]] void Store(const TOp& op, uint8_t r)
    {
        if (op.ToFile) {
            Write<Class>(op.F, r);
        } else {
            W = r;
        }
    }

    // An instruction that sets flags and stores into STATUS cannot write Z, DC and C: they
    // keep their values and only the flags the instruction affects change after the store.
    template <TOperand Class>
    [[gnu::always_inline]] void StoreKeepingFlags(const TOp& op, uint8_t r)
    {
        if constexpr (Class == TOperand::Gpr || Class == TOperand::Port) {
            Store<Class>(op, r);
        } else {
            const auto flags = static_cast<uint8_t>(Status & velostra::StatusBit::Flags);
            Store<Class>(op, r);
            Status = static_cast<uint8_t>((Status & ~velostra::StatusBit::Flags) | flags);
        }
    }

    [[gnu::always_inline]] void SetFlags(uint8_t affected, uint8_t set)
    {
        Status = static_cast<uint8_t>((Status & ~affected) | set);
    }
    [[gnu::always_inline]] static uint8_t FlagIf(bool on, uint8_t flag) { return on ? flag : 0; }
    [[gnu::always_inline]] void SetZ(uint8_t r)
    {
        SetFlags(velostra::StatusBit::Z, FlagIf(r == 0, velostra::StatusBit::Z));
    }
    [[gnu::always_inline]] bool GetC() const { return (Status & velostra::StatusBit::C) != 0; }

    // Sum and difference with C, DC and Z. DC is the carry out of bit 3; for subtraction C and
    // DC mean "no borrow".
    [[gnu::always_inline]] uint8_t AddFlags(uint8_t a, uint8_t b)
    {
        namespace StatusBit = velostra::StatusBit;
        const int sum = a + b;
        const auto r = static_cast<uint8_t>(sum);
        PendingFlags = static_cast<uint8_t>(FlagIf(sum > 0xFF, StatusBit::C) |
                                            FlagIf((a & 0x0F) + (b & 0x0F) > 0x0F, StatusBit::DC) |
                                            FlagIf(r == 0, StatusBit::Z));
        return r;
    }
    [[gnu::always_inline]] uint8_t SubtractFlags(uint8_t from, uint8_t amount)
    {
        namespace StatusBit = velostra::StatusBit;
        const auto r = static_cast<uint8_t>(from - amount);
        PendingFlags = static_cast<uint8_t>(
            FlagIf(amount <= from, StatusBit::C) |
            FlagIf((amount & 0x0F) <= (from & 0x0F), StatusBit::DC) | FlagIf(r == 0, StatusBit::Z));
        return r;
    }

    [[gnu::always_inline]] void Next() { Pc = (Pc + 1) & velostra::ProgramMemoryMask; }
    // A taken skip: the fetched instruction is discarded, which costs a second cycle.
    [[gnu::always_inline]] void Skip()
    {
        Next();
        ++Cycles;
    }

    template <TOperand Class>
    [[gnu::always_inline]] void Addwf(const TOp& op) // ADDWF f,d     00 0111 dfff ffff   C DC Z
    {
        const uint8_t r = AddFlags(Read<Class>(op.F), W);
        StoreKeepingFlags<Class>(op, r);
        SetFlags(velostra::StatusBit::Flags, PendingFlags);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Andwf(const TOp& op) // ANDWF f,d     00 0101 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) & W);
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Clrf(const TOp& op) // CLRF f        00 0001 1fff ffff   Z
    {
        if constexpr (Class == TOperand::Gpr || Class == TOperand::Port) {
            Write<Class>(op.F, 0);
        } else {
            const auto flags = static_cast<uint8_t>(Status & velostra::StatusBit::Flags);
            Write<Class>(op.F, 0);
            SetFlags(velostra::StatusBit::Flags, flags);
        }
        SetZ(0);
        Next();
    }
    [[gnu::always_inline]] void Clrw() // CLRW          00 0001 0xxx xxxx   Z
    {
        W = 0;
        SetZ(0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Comf(const TOp& op) // COMF f,d      00 1001 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(~Read<Class>(op.F));
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Decf(const TOp& op) // DECF f,d      00 0011 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) - 1);
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Decfsz(const TOp& op) // DECFSZ f,d    00 1011 dfff ffff   -
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) - 1);
        Store<Class>(op, r);
        if (r == 0) {
            Skip();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Incf(const TOp& op) // INCF f,d      00 1010 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) + 1);
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Incfsz(const TOp& op) // INCFSZ f,d    00 1111 dfff ffff   -
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) + 1);
        Store<Class>(op, r);
        if (r == 0) {
            Skip();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Iorwf(const TOp& op) // IORWF f,d     00 0100 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) | W);
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void
    Movf(const TOp& op) // MOVF f,d      00 1000 dfff ffff   Z   (d = 1 writes the value back)
    {
        const uint8_t v = Read<Class>(op.F);
        StoreKeepingFlags<Class>(op, v);
        SetZ(v);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Movwf(const TOp& op) // MOVWF f       00 0000 1fff ffff   -
    {
        Write<Class>(op.F, W);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Rlf(const TOp& op) // RLF f,d       00 1101 dfff ffff   C
    {
        const uint8_t v = Read<Class>(op.F);
        const bool oldC = GetC();
        StoreKeepingFlags<Class>(op, static_cast<uint8_t>((v << 1) | (oldC ? 0x01 : 0x00)));
        SetFlags(velostra::StatusBit::C, FlagIf((v & 0x80) != 0, velostra::StatusBit::C));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Rrf(const TOp& op) // RRF f,d       00 1100 dfff ffff   C
    {
        const uint8_t v = Read<Class>(op.F);
        const bool oldC = GetC();
        StoreKeepingFlags<Class>(op, static_cast<uint8_t>((v >> 1) | (oldC ? 0x80 : 0x00)));
        SetFlags(velostra::StatusBit::C, FlagIf((v & 0x01) != 0, velostra::StatusBit::C));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Subwf(const TOp& op) // SUBWF f,d     00 0010 dfff ffff   C DC Z
    {
        const uint8_t r = SubtractFlags(Read<Class>(op.F), W);
        StoreKeepingFlags<Class>(op, r);
        SetFlags(velostra::StatusBit::Flags, PendingFlags);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Swapf(const TOp& op) // SWAPF f,d     00 1110 dfff ffff   -
    {
        const uint8_t v = Read<Class>(op.F);
        Store<Class>(op, static_cast<uint8_t>((v << 4) | (v >> 4)));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Xorwf(const TOp& op) // XORWF f,d     00 0110 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) ^ W);
        StoreKeepingFlags<Class>(op, r);
        SetZ(r);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Bcf(const TOp& op) // BCF f,b       01 00bb bfff ffff   -
    {
        Write<Class>(op.F, static_cast<uint8_t>(Read<Class>(op.F) & ~op.BitMask));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Bsf(const TOp& op) // BSF f,b       01 01bb bfff ffff   -
    {
        Write<Class>(op.F, static_cast<uint8_t>(Read<Class>(op.F) | op.BitMask));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Btfsc(const TOp& op) // BTFSC f,b     01 10bb bfff ffff   -
    {
        if ((Read<Class>(op.F) & op.BitMask) == 0) {
            Skip();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Btfss(const TOp& op) // BTFSS f,b     01 11bb bfff ffff   -
    {
        if ((Read<Class>(op.F) & op.BitMask) != 0) {
            Skip();
        }
        Next();
    }
    [[gnu::always_inline]] void Addlw(const TOp& op) // ADDLW k       11 111x kkkk kkkk   C DC Z
    {
        W = AddFlags(W, op.K);
        SetFlags(velostra::StatusBit::Flags, PendingFlags);
        Next();
    }
    [[gnu::always_inline]] void Andlw(const TOp& op) // ANDLW k       11 1001 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W & op.K);
        SetZ(W);
        Next();
    }
    [[gnu::always_inline]] void Iorlw(const TOp& op) // IORLW k       11 1000 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W | op.K);
        SetZ(W);
        Next();
    }
    [[gnu::always_inline]] void Xorlw(const TOp& op) // XORLW k       11 1010 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W ^ op.K);
        SetZ(W);
        Next();
    }
    [[gnu::always_inline]] void Movlw(const TOp& op) // MOVLW k       11 00xx kkkk kkkk   -
    {
        W = op.K;
        Next();
    }
    [[gnu::always_inline]] void Sublw(const TOp& op) // SUBLW k       11 110x kkkk kkkk   C DC Z
    {
        W = SubtractFlags(op.K, W);
        SetFlags(velostra::StatusBit::Flags, PendingFlags);
        Next();
    }
    // GOTO and CALL: PC<10:0> from the word, PC<12:11> from PCLATH<4:3>, within the 1K words.
    [[gnu::always_inline]] int JumpTarget(const TOp& op) const
    {
        const int page = (Emu.Regs[velostra::Reg::Pclath] & velostra::PclathBit::GotoPage) << 8;
        return (page | op.Target) & velostra::ProgramMemoryMask;
    }
    [[gnu::always_inline]] void Call(const TOp& op) // CALL k        10 0kkk kkkk kkkk   2 cycles
    {
        Emu.PushAddress((Pc + 1) & velostra::ProgramMemoryMask);
        Pc = JumpTarget(op);
        ++Cycles;
    }
    [[gnu::always_inline]] void Goto(const TOp& op) // GOTO k        10 1kkk kkkk kkkk   2 cycles
    {
        Pc = JumpTarget(op);
        ++Cycles;
    }
    [[gnu::always_inline]] void Return() // RETURN        00 0000 0000 1000   2 cycles
    {
        Pc = Emu.PopAddress() & velostra::ProgramMemoryMask;
        ++Cycles;
    }
    [[gnu::always_inline]] void Retlw(const TOp& op) // RETLW k       11 01xx kkkk kkkk   2 cycles
    {
        W = op.K;
        Return();
    }
    [[gnu::always_inline]] void Retfie() // RETFIE        00 0000 0000 1001   2 cycles, GIE := 1
    {
        namespace Reg = velostra::Reg;
        Emu.EventRaisedAt = Cycles + 1; // GIE is set within the first cycle
        Return();
        WriteBack();
        Emu.WriteSiliconIntcon(
            static_cast<uint8_t>(Emu.Regs[Reg::Intcon] | velostra::IntconBit::GIE));
        Reload();
    }
    [[gnu::always_inline]] void Option() // OPTION        00 0000 0110 0010   OPTION := W
    {
        WriteBack();
        Emu.WriteSiliconOption(W);
        Reload();
        Next();
    }
    [[gnu::always_inline]] void Clrwdt() // CLRWDT        00 0000 0110 0100   /TO /PD := 1
    {
        Status = static_cast<uint8_t>(Status | velostra::StatusBit::TO | velostra::StatusBit::PD);
        Emu.ClearWatchdog(Cycles + 1);
        Next();
    }
    [[gnu::always_inline]] void Sleep() // SLEEP         00 0000 0110 0011   /TO := 1, /PD := 0
    {
        Next();
        WriteBack();
        Emu.ExecuteSleep();
        Reload();
    }
};

int CPicEmu::RunSilicon(int maxCycles, int breakpointPc, bool watchPorts, int lastPortA,
                        int lastPortB)
{
    if (maxCycles <= 0) {
        return 0;
    }
    RunStartCycle = Cycles;
    RunEndCycle = Cycles + static_cast<uint64_t>(maxCycles);
    WatchPorts = watchPorts;
    WatchLastPortA = lastPortA;
    WatchLastPortB = lastPortB;
    if (breakpointPc >= 0 && breakpointPc <= velostra::ProgramMemoryMask) {
        BreakpointSlot = breakpointPc;
        BreakpointCovered = Ops[static_cast<std::size_t>(breakpointPc)];
        Ops[static_cast<std::size_t>(breakpointPc)].Code = velostra::BreakpointOpCode;
    }
    if (!SiliconCheckpoint()) {
        return EndSiliconRun();
    }

    TSiliconRun run{*this};
    run.Reload();
    const TOp* op = &Ops[static_cast<std::size_t>(run.Pc)];
    constexpr auto gpr = TOperand::Gpr;
    constexpr auto port = TOperand::Port;
    constexpr auto status = TOperand::Status;
    constexpr auto reg = TOperand::Register;
    for (;;) {
        switch (op->Code) {
        case OpCode(velostra::ADDWF, gpr):
            run.Addwf<gpr>(*op);
            break;
        case OpCode(velostra::ADDWF, port):
            run.Addwf<port>(*op);
            break;
        case OpCode(velostra::ADDWF, status):
            run.Addwf<status>(*op);
            break;
        case OpCode(velostra::ADDWF, reg):
            run.Addwf<reg>(*op);
            break;
        case OpCode(velostra::ANDWF, gpr):
            run.Andwf<gpr>(*op);
            break;
        case OpCode(velostra::ANDWF, port):
            run.Andwf<port>(*op);
            break;
        case OpCode(velostra::ANDWF, status):
            run.Andwf<status>(*op);
            break;
        case OpCode(velostra::ANDWF, reg):
            run.Andwf<reg>(*op);
            break;
        case OpCode(velostra::CLRF, gpr):
            run.Clrf<gpr>(*op);
            break;
        case OpCode(velostra::CLRF, port):
            run.Clrf<port>(*op);
            break;
        case OpCode(velostra::CLRF, status):
            run.Clrf<status>(*op);
            break;
        case OpCode(velostra::CLRF, reg):
            run.Clrf<reg>(*op);
            break;
        case OpCode(velostra::CLRW, reg):
            run.Clrw();
            break;
        case OpCode(velostra::COMF, gpr):
            run.Comf<gpr>(*op);
            break;
        case OpCode(velostra::COMF, port):
            run.Comf<port>(*op);
            break;
        case OpCode(velostra::COMF, status):
            run.Comf<status>(*op);
            break;
        case OpCode(velostra::COMF, reg):
            run.Comf<reg>(*op);
            break;
        case OpCode(velostra::DECF, gpr):
            run.Decf<gpr>(*op);
            break;
        case OpCode(velostra::DECF, port):
            run.Decf<port>(*op);
            break;
        case OpCode(velostra::DECF, status):
            run.Decf<status>(*op);
            break;
        case OpCode(velostra::DECF, reg):
            run.Decf<reg>(*op);
            break;
        case OpCode(velostra::DECFSZ, gpr):
            run.Decfsz<gpr>(*op);
            break;
        case OpCode(velostra::DECFSZ, port):
            run.Decfsz<port>(*op);
            break;
        case OpCode(velostra::DECFSZ, status):
            run.Decfsz<status>(*op);
            break;
        case OpCode(velostra::DECFSZ, reg):
            run.Decfsz<reg>(*op);
            break;
        case OpCode(velostra::INCF, gpr):
            run.Incf<gpr>(*op);
            break;
        case OpCode(velostra::INCF, port):
            run.Incf<port>(*op);
            break;
        case OpCode(velostra::INCF, status):
            run.Incf<status>(*op);
            break;
        case OpCode(velostra::INCF, reg):
            run.Incf<reg>(*op);
            break;
        case OpCode(velostra::INCFSZ, gpr):
            run.Incfsz<gpr>(*op);
            break;
        case OpCode(velostra::INCFSZ, port):
            run.Incfsz<port>(*op);
            break;
        case OpCode(velostra::INCFSZ, status):
            run.Incfsz<status>(*op);
            break;
        case OpCode(velostra::INCFSZ, reg):
            run.Incfsz<reg>(*op);
            break;
        case OpCode(velostra::IORWF, gpr):
            run.Iorwf<gpr>(*op);
            break;
        case OpCode(velostra::IORWF, port):
            run.Iorwf<port>(*op);
            break;
        case OpCode(velostra::IORWF, status):
            run.Iorwf<status>(*op);
            break;
        case OpCode(velostra::IORWF, reg):
            run.Iorwf<reg>(*op);
            break;
        case OpCode(velostra::MOVF, gpr):
            run.Movf<gpr>(*op);
            break;
        case OpCode(velostra::MOVF, port):
            run.Movf<port>(*op);
            break;
        case OpCode(velostra::MOVF, status):
            run.Movf<status>(*op);
            break;
        case OpCode(velostra::MOVF, reg):
            run.Movf<reg>(*op);
            break;
        case OpCode(velostra::MOVWF, gpr):
            run.Movwf<gpr>(*op);
            break;
        case OpCode(velostra::MOVWF, port):
            run.Movwf<port>(*op);
            break;
        case OpCode(velostra::MOVWF, status):
            run.Movwf<status>(*op);
            break;
        case OpCode(velostra::MOVWF, reg):
            run.Movwf<reg>(*op);
            break;
        case OpCode(velostra::RLF, gpr):
            run.Rlf<gpr>(*op);
            break;
        case OpCode(velostra::RLF, port):
            run.Rlf<port>(*op);
            break;
        case OpCode(velostra::RLF, status):
            run.Rlf<status>(*op);
            break;
        case OpCode(velostra::RLF, reg):
            run.Rlf<reg>(*op);
            break;
        case OpCode(velostra::RRF, gpr):
            run.Rrf<gpr>(*op);
            break;
        case OpCode(velostra::RRF, port):
            run.Rrf<port>(*op);
            break;
        case OpCode(velostra::RRF, status):
            run.Rrf<status>(*op);
            break;
        case OpCode(velostra::RRF, reg):
            run.Rrf<reg>(*op);
            break;
        case OpCode(velostra::SUBWF, gpr):
            run.Subwf<gpr>(*op);
            break;
        case OpCode(velostra::SUBWF, port):
            run.Subwf<port>(*op);
            break;
        case OpCode(velostra::SUBWF, status):
            run.Subwf<status>(*op);
            break;
        case OpCode(velostra::SUBWF, reg):
            run.Subwf<reg>(*op);
            break;
        case OpCode(velostra::SWAPF, gpr):
            run.Swapf<gpr>(*op);
            break;
        case OpCode(velostra::SWAPF, port):
            run.Swapf<port>(*op);
            break;
        case OpCode(velostra::SWAPF, status):
            run.Swapf<status>(*op);
            break;
        case OpCode(velostra::SWAPF, reg):
            run.Swapf<reg>(*op);
            break;
        case OpCode(velostra::XORWF, gpr):
            run.Xorwf<gpr>(*op);
            break;
        case OpCode(velostra::XORWF, port):
            run.Xorwf<port>(*op);
            break;
        case OpCode(velostra::XORWF, status):
            run.Xorwf<status>(*op);
            break;
        case OpCode(velostra::XORWF, reg):
            run.Xorwf<reg>(*op);
            break;
        case OpCode(velostra::BCF, gpr):
            run.Bcf<gpr>(*op);
            break;
        case OpCode(velostra::BCF, port):
            run.Bcf<port>(*op);
            break;
        case OpCode(velostra::BCF, status):
            run.Bcf<status>(*op);
            break;
        case OpCode(velostra::BCF, reg):
            run.Bcf<reg>(*op);
            break;
        case OpCode(velostra::BSF, gpr):
            run.Bsf<gpr>(*op);
            break;
        case OpCode(velostra::BSF, port):
            run.Bsf<port>(*op);
            break;
        case OpCode(velostra::BSF, status):
            run.Bsf<status>(*op);
            break;
        case OpCode(velostra::BSF, reg):
            run.Bsf<reg>(*op);
            break;
        case OpCode(velostra::BTFSC, gpr):
            run.Btfsc<gpr>(*op);
            break;
        case OpCode(velostra::BTFSC, port):
            run.Btfsc<port>(*op);
            break;
        case OpCode(velostra::BTFSC, status):
            run.Btfsc<status>(*op);
            break;
        case OpCode(velostra::BTFSC, reg):
            run.Btfsc<reg>(*op);
            break;
        case OpCode(velostra::BTFSS, gpr):
            run.Btfss<gpr>(*op);
            break;
        case OpCode(velostra::BTFSS, port):
            run.Btfss<port>(*op);
            break;
        case OpCode(velostra::BTFSS, status):
            run.Btfss<status>(*op);
            break;
        case OpCode(velostra::BTFSS, reg):
            run.Btfss<reg>(*op);
            break;
        case OpCode(velostra::ADDLW, reg):
            run.Addlw(*op);
            break;
        case OpCode(velostra::ANDLW, reg):
            run.Andlw(*op);
            break;
        case OpCode(velostra::CALL, reg):
            run.Call(*op);
            break;
        case OpCode(velostra::CLRWDT, reg):
            run.Clrwdt();
            break;
        case OpCode(velostra::GOTO, reg):
            run.Goto(*op);
            break;
        case OpCode(velostra::IORLW, reg):
            run.Iorlw(*op);
            break;
        case OpCode(velostra::MOVLW, reg):
            run.Movlw(*op);
            break;
        case OpCode(velostra::RETFIE, reg):
            run.Retfie();
            break;
        case OpCode(velostra::RETLW, reg):
            run.Retlw(*op);
            break;
        case OpCode(velostra::RETURN, reg):
            run.Return();
            break;
        case OpCode(velostra::SLEEP, reg):
            run.Sleep();
            break;
        case OpCode(velostra::SUBLW, reg):
            run.Sublw(*op);
            break;
        case OpCode(velostra::XORLW, reg):
            run.Xorlw(*op);
            break;
        case OpCode(velostra::OPTION, reg):
            run.Option();
            break;
        case velostra::BreakpointOpCode:
            // The PC is on the breakpoint: the run ends here unless nothing has run yet.
            if (run.Cycles > RunStartCycle) {
                run.WriteBack();
                return EndSiliconRun();
            }
            op = &BreakpointCovered;
            continue;
        default: // NOP and the words that are not instructions
            run.Next();
            break;
        }
        ++run.Cycles;
        ++run.Instructions;
        if (run.Cycles >= run.Deadline) {
            run.WriteBack();
            if (!SiliconCheckpoint()) {
                return EndSiliconRun();
            }
            run.Reload();
        }
        op = &Ops[static_cast<std::size_t>(run.Pc)];
    }
}

// Between two instructions, or where a run starts: the pins sampled, the due events handled,
// sleep passed up to a wake-up or the run's end, an interrupt entered. Returns false when the
// run ends here; otherwise sets the cycle of the next checkpoint.
bool CPicEmu::SiliconCheckpoint()
{
    namespace Reg = velostra::Reg;
    for (;;) {
        SamplePins();
        ProcessDueEvents();
        if (Sleeping) {
            if (WakeCycle == NoEvent && InterruptCondition()) {
                WakeCycle = Cycles + static_cast<uint64_t>(OscillatorStartupCycles());
            }
            if (Cycles >= WakeCycle) {
                WakeUp();
                continue;
            }
            if (Cycles >= RunEndCycle) {
                return false;
            }
            Cycles = NextEventCycle(); // asleep, time only passes
            continue;
        }
        // An interrupt seen at the start of a cycle lets the instruction in that cycle finish;
        // the vector's instruction starts three cycles after that start.
        const bool interrupt =
            (Regs[Reg::Intcon] & velostra::IntconBit::GIE) != 0 && InterruptCondition();
        if (InterruptSampledAt != NoEvent && Cycles > InterruptSampledAt) {
            const uint64_t vectorAt = InterruptSampledAt + 3;
            InterruptSampledAt = NoEvent;
            if (interrupt) {
                EnterSiliconInterrupt(vectorAt > Cycles + 1 ? vectorAt - Cycles : 1);
                continue;
            }
        } else if (interrupt && InterruptSampledAt == NoEvent) {
            const uint64_t raisedAt = std::min(EventRaisedAt, Cycles);
            if (raisedAt < Cycles) { // raised within the second cycle of the last instruction
                EnterSiliconInterrupt(raisedAt + 3 > Cycles + 1 ? raisedAt + 3 - Cycles : 1);
                continue;
            }
            InterruptSampledAt = Cycles;
        }
        EventRaisedAt = NoEvent;
        if (Cycles >= RunEndCycle) {
            return false;
        }
        const bool portsDiffer = WatchPorts && (Regs[Reg::PortA] != WatchLastPortA ||
                                                Regs[Reg::PortB] != WatchLastPortB);
        if (portsDiffer && Cycles > RunStartCycle) {
            return false;
        }
        // The port check, and a sampled interrupt, look again after the next instruction.
        RunDeadline = portsDiffer || InterruptSampledAt != NoEvent ? Cycles : NextEventCycle();
        return true;
    }
}

// Events whose cycle has come, in their order: Timer0 overflow, EEPROM write completion,
// watchdog time-out (a reset, or asleep a wake-up with /TO = 0 and /PD = 0).
void CPicEmu::ProcessDueEvents()
{
    namespace Reg = velostra::Reg;
    namespace StatusBit = velostra::StatusBit;
    for (;;) {
        const uint64_t overflow = Tmr0OverflowCycle();
        const uint64_t watchdog = WatchdogTimeoutCycle();
        const uint64_t first = std::min({overflow, EeWriteDoneAt, watchdog});
        if (first > Cycles) {
            return;
        }
        if (first == overflow) {
            Tmr0Rebase(overflow); // TMR0 = 0 from here on
            SetIntconFlag(velostra::IntconBit::T0IF);
            EventRaisedAt = std::min(EventRaisedAt, overflow);
        } else if (first == EeWriteDoneAt) {
            Eeprom[EeWriteAddress & velostra::EepromAddressMask] = EeWriteData;
            EventRaisedAt = std::min(EventRaisedAt, EeWriteDoneAt);
            EeWriteDoneAt = NoEvent;
            Regs[Reg::EeCon1] = static_cast<uint8_t>(
                (Regs[Reg::EeCon1] & ~velostra::EeCon1Bit::WR) | velostra::EeCon1Bit::EEIF);
        } else if (Sleeping) {
            ClearWatchdog(watchdog);
            if (WakeCycle == NoEvent) {
                WriteShared(Reg::Status, static_cast<uint8_t>(Regs[Reg::Status] &
                                                              ~(StatusBit::TO | StatusBit::PD)));
                WakeCycle = watchdog + static_cast<uint64_t>(OscillatorStartupCycles());
            }
        } else {
            SiliconReset(TSiliconReset::Watchdog);
        }
    }
}

// The next cycle at which a checkpoint has something to do (at the latest the run's end).
uint64_t CPicEmu::NextEventCycle() const
{
    uint64_t next =
        std::min({RunEndCycle, Tmr0OverflowCycle(), EeWriteDoneAt, WatchdogTimeoutCycle()});
    if (Sleeping) {
        next = std::min(next, WakeCycle);
    }
    return next;
}

// SLEEP, after the PC has moved on. An interrupt flag already set with its enable bit makes it
// a NOP. Otherwise the watchdog is cleared, /TO = 1 and /PD = 0, and the oscillator stops after
// this cycle: Timer0 keeps its count until the wake-up.
void CPicEmu::ExecuteSleep()
{
    namespace Reg = velostra::Reg;
    namespace StatusBit = velostra::StatusBit;
    if (InterruptCondition()) {
        return;
    }
    Tmr0Rebase(Cycles + 1);
    ClearWatchdog(Cycles + 1);
    WriteShared(Reg::Status,
                static_cast<uint8_t>((Regs[Reg::Status] | StatusBit::TO) & ~StatusBit::PD));
    Sleeping = true;
    WakeCycle = NoEvent;
    RequestCheckpoint();
}

// Execution resumes with the instruction after SLEEP: an interrupt that woke the chip with
// GIE set is sampled now, so that instruction runs before the entry.
void CPicEmu::WakeUp()
{
    Tmr0Rebase(Cycles);
    Sleeping = false;
    WakeCycle = NoEvent;
    ClearWatchdog(Cycles);
    EventRaisedAt = NoEvent;
}

// The entry's dummy cycles: the next instruction's address pushed, PC at the vector, GIE
// cleared.
void CPicEmu::EnterSiliconInterrupt(uint64_t cycles)
{
    namespace Reg = velostra::Reg;
    PushAddress(PC);
    PC = velostra::InterruptVector;
    WriteShared(Reg::Intcon, static_cast<uint8_t>(Regs[Reg::Intcon] & ~velostra::IntconBit::GIE));
    Cycles += cycles;
}

// Lifts the breakpoint, brings the bytes the windows read up to date, clears the bookkeeping.
int CPicEmu::EndSiliconRun()
{
    namespace Reg = velostra::Reg;
    if (BreakpointSlot >= 0) {
        Ops[static_cast<std::size_t>(BreakpointSlot)] = BreakpointCovered;
        BreakpointSlot = -1;
    }
    Regs[Reg::Tmr0] = Tmr0Value(Cycles);
    WriteShared(Reg::Pcl, static_cast<uint8_t>(PC));
    WatchPorts = false;
    RunDeadline = 0;
    const uint64_t ran = Cycles - RunStartCycle;
    return ran > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(ran);
}

// Power-on reset: every register at its data-sheet value, unknown bits (RAM, W, TMR0, FSR,
// the port latches, EEDATA, EEADR, Z, DC, C) taken as 0. The EEPROM keeps its bytes.
void CPicEmu::SiliconPowerOnReset()
{
    namespace Reg = velostra::Reg;
    Regs.fill(0);
    WriteShared(Reg::Status, velostra::StatusAtPowerOn);
    Regs[Reg::Option] = velostra::OptionAtReset;
    Regs[Reg::TrisA] = velostra::TrisAAtReset;
    Regs[Reg::TrisB] = velostra::TrisBAtReset;
    W = 0;
    PC = 0;
    StackPtr = StackDepth - 1;
    Stack.fill(0);
    InstructionCount = 0;
    Cycles = 0;
    Sleeping = false;
    WakeCycle = NoEvent;
    InterruptSampledAt = NoEvent;
    EventRaisedAt = NoEvent;
    Tmr0FeedFrom = 0;
    Tmr0Base = 0;
    Tmr0PrescaleBase = 0;
    WatchdogClearedAt = 0;
    EeUnlockStage = 0;
    EeWriteDoneAt = NoEvent;
    PortALatch = 0;
    PortBLatch = 0;
    PortBReadLatch = 0;
    SeenPinsA = 0;
    SeenPinsB = 0;
}

// MCLR and watchdog resets: PC, PCLATH, INTCON (but RBIF), OPTION, TRIS and EECON1 to their
// reset values; RAM, W, TMR0, FSR, the latches and the pins kept. STATUS: IRP, RP1, RP0
// cleared; a watchdog reset gives /TO = 0, /PD = 1; MCLR keeps them, or gives /TO = 1,
// /PD = 0 when the chip was asleep. A write in progress is lost and sets WRERR.
void CPicEmu::SiliconReset(TSiliconReset kind)
{
    namespace Reg = velostra::Reg;
    namespace StatusBit = velostra::StatusBit;
    Tmr0Rebase(Cycles);
    uint8_t status = static_cast<uint8_t>(Regs[Reg::Status] &
                                          (StatusBit::Flags | StatusBit::TO | StatusBit::PD));
    if (kind == TSiliconReset::Watchdog) {
        status = static_cast<uint8_t>((status & ~StatusBit::TO) | StatusBit::PD);
    } else if (Sleeping) {
        status = static_cast<uint8_t>((status | StatusBit::TO) & ~StatusBit::PD);
    }
    WriteShared(Reg::Status, status);
    const bool writeLost = EeWriteDoneAt != NoEvent;
    Regs[Reg::EeCon1] = writeLost ? velostra::EeCon1Bit::WRERR : 0;
    EeWriteDoneAt = NoEvent;
    EeUnlockStage = 0;
    PC = 0;
    WriteShared(Reg::Pcl, 0);
    WriteShared(Reg::Pclath, 0);
    WriteShared(Reg::Intcon, static_cast<uint8_t>(Regs[Reg::Intcon] & velostra::IntconBit::RBIF));
    Regs[Reg::Option] = velostra::OptionAtReset;
    Tmr0PrescaleBase = 0;
    WriteTris(Reg::TrisA, velostra::TrisAAtReset);
    WriteTris(Reg::TrisB, velostra::TrisBAtReset);
    Sleeping = false;
    WakeCycle = NoEvent;
    InterruptSampledAt = NoEvent;
    EventRaisedAt = NoEvent;
    ClearWatchdog(Cycles);
    RequestCheckpoint();
}

void CPicEmu::MclrReset()
{
    if (Model == velostra::TChipModel::Simple) {
        ResetSimple();
        return;
    }
    SiliconReset(TSiliconReset::Mclr);
    Regs[velostra::Reg::Tmr0] = Tmr0Value(Cycles);
}

void CPicEmu::SetModel(velostra::TChipModel model) { NextModel = model; }

velostra::TChipModel CPicEmu::GetModel() const { return Model; }

void CPicEmu::SetConfigWord(uint16_t word) { ConfigWord = static_cast<uint16_t>(word & 0x3FFF); }

uint16_t CPicEmu::GetConfigWord() const { return ConfigWord; }

void CPicEmu::SetClockHz(long long hz) { ClockHz = std::clamp(hz, MinClockHz, MaxClockHz); }

long long CPicEmu::GetClockHz() const { return ClockHz; }

uint64_t CPicEmu::GetCycleCount() const
{
    return Model == velostra::TChipModel::Silicon ? Cycles : 0;
}

bool CPicEmu::IsSleeping() const { return Model == velostra::TChipModel::Silicon && Sleeping; }
