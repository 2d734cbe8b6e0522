// CPicEmu execution: DecodeProgram turns the word texts into kinds and operands once per load,
// and those into operations specialised by operand class. Run executes them: one loop, one body
// per instruction; Step is a run of one step.
#include "pic_decode.h"
#include "pic_emu.h"
#include "pic_emu_eeprom.h"
#include "pic_emu_ops.h"
#include "pic_emu_registers.h"
#include "pic_emu_timer.h"
#include "pic_registers.h"

namespace {

using velostra::OpCode;
using velostra::TOp;
using velostra::TOperand;

// The kinds whose first operand is a register address f.
bool HasRegisterOperand(int kind)
{
    return kind >= velostra::ADDWF && kind <= velostra::BTFSS && kind != velostra::CLRW &&
           kind != velostra::NOP;
}

TOperand OperandClass(int f)
{
    namespace Reg = velostra::Reg;
    if (f >= Reg::GeneralFirst && f <= Reg::GeneralLast) {
        return TOperand::Gpr;
    }
    if (f == Reg::PortA || f == Reg::PortB) {
        return TOperand::Port;
    }
    return f == Reg::Status ? TOperand::Status : TOperand::Register;
}

TOp MakeOp(int kind, int arg1, int arg2)
{
    TOp op;
    op.F = static_cast<uint8_t>(arg1 & 0x7F);
    op.K = static_cast<uint8_t>(arg1 & 0xFF);
    op.Target = static_cast<uint16_t>(arg1 & 0x7FF);
    op.Bit = static_cast<uint8_t>(arg2 & 7);
    op.BitMask = static_cast<uint8_t>(1u << op.Bit);
    op.ToFile = arg2 != 0;
    if (kind < 0 || kind > velostra::OPTION) {
        kind = velostra::NOP; // not an instruction: a no-op that advances PC
    }
    op.Code = OpCode(kind, HasRegisterOperand(kind) ? OperandClass(op.F) : TOperand::Register);
    return op;
}

} // namespace

void CPicEmu::DecodeProgram(int count)
{
    const int decoded = count < 0 ? 0 : (count > ProgramSize ? ProgramSize : count);
    for (int address = 0; address < decoded; ++address) {
        const velostra::DecodedWord word =
            velostra::DecodeWordText(ProgramText[static_cast<std::size_t>(address)].data());
        ProgramKind[address] = word.Kind;
        // Operands a kind does not use keep what the tables held.
        if (velostra::KindUsesArg1(word.Kind)) {
            ProgramArg1[address] = word.Arg1;
        }
        if (velostra::KindUsesArg2(word.Kind)) {
            ProgramArg2[address] = word.Arg2;
        }
    }
    // Slots past the program, and the slot every out-of-range PC uses, run the erased word.
    for (int address = decoded; address < DecodedSlots; ++address) {
        ProgramKind[address] = velostra::ADDLW;
        ProgramArg1[address] = 0xFF;
    }
    BuildOps();
}

void CPicEmu::BuildOps()
{
    for (int pc = 0; pc < OpSlots; ++pc) {
        const int slot = pc < ProgramSize ? pc : ErasedSlot;
        Ops[static_cast<std::size_t>(pc)] =
            MakeOp(ProgramKind[slot], ProgramArg1[slot], ProgramArg2[slot]);
    }
}

// The state the run loop keeps in machine registers rather than in the fields: PC, W, STATUS
// (with Z held apart, so that setting it is a single store) and the countdown to the next
// checked step. WriteBack hands them to the fields before the register door, the timer or the
// per-step sequence look at the fields; Reload takes back what those can change. The register
// door never changes W.
struct CPicEmu::TRun {
    CPicEmu& Emu;
    int Pc;
    int Remaining;
    uint8_t W;
    uint8_t Status; // every bit but Z
    bool Zero;      // STATUS.Z

    [[gnu::always_inline]] void WriteBack()
    {
        namespace Reg = velostra::Reg;
        Emu.PC = Pc;
        Emu.SetPCL(Pc);
        Emu.W = W;
        Emu.Regs[Reg::Status] = StatusByte();
        Emu.Regs[Reg::Status | Reg::Bank1] = StatusByte();
        Emu.RunRemaining = Remaining;
    }

    [[gnu::always_inline]] void Reload()
    {
        Pc = Emu.PC;
        SetStatusByte(Emu.Regs[velostra::Reg::Status]);
        Remaining = Emu.RunRemaining;
    }

    // Register operands by class. Ports and STATUS have no side effects on reading; a port
    // write is followed by the port check's and the PORTB interrupts' bookkeeping.
    template <TOperand Class> [[gnu::always_inline]] uint8_t Read(int f)
    {
        namespace Reg = velostra::Reg;
        if constexpr (Class == TOperand::Gpr) {
            return Emu.Regs[f];
        } else if constexpr (Class == TOperand::Port) {
            return Emu.Regs[Bank1Selected() ? f | Reg::Bank1 : f];
        } else if constexpr (Class == TOperand::Status) {
            return StatusByte();
        } else {
            WriteBack();
            return Emu.ReadRegister(f);
        }
    }

    template <TOperand Class> [[gnu::always_inline]] void Write(int f, uint8_t value)
    {
        namespace Reg = velostra::Reg;
        if constexpr (Class == TOperand::Gpr) {
            Emu.Regs[f] = value;
        } else if constexpr (Class == TOperand::Port) {
            if (Bank1Selected()) {
                Emu.Regs[f | Reg::Bank1] = value; // TRISA / TRISB: store only
            } else {
                Emu.Regs[f] = value;
                Emu.RunRemaining = Remaining;
                Emu.OnPortWritten(f);
                Remaining = Emu.RunRemaining;
            }
        } else if constexpr (Class == TOperand::Status) {
            SetStatusByte(value); // both copies, at WriteBack
        } else {
            WriteBack();
            Emu.WriteRegister(f, value);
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

    [[gnu::always_inline]] bool Bank1Selected() const
    {
        return (Status & velostra::StatusBit::RP0) != 0;
    }
    [[gnu::always_inline]] uint8_t StatusByte() const
    {
        return static_cast<uint8_t>((Status & ~velostra::StatusBit::Z) |
                                    (Zero ? velostra::StatusBit::Z : 0));
    }
    [[gnu::always_inline]] void SetStatusByte(uint8_t value)
    {
        Status = value;
        Zero = (value & velostra::StatusBit::Z) != 0;
    }
    [[gnu::always_inline]] void SetZ(bool on) { Zero = on; }
    [[gnu::always_inline]] void SetC(bool on)
    {
        Status = static_cast<uint8_t>((Status & ~velostra::StatusBit::C) |
                                      (on ? velostra::StatusBit::C : 0));
    }
    [[gnu::always_inline]] bool GetC() const { return (Status & velostra::StatusBit::C) != 0; }
    // The normal advance, and the extra one of a taken skip.
    [[gnu::always_inline]] void Next() { Pc = (Pc + 1) & velostra::PcMask; }

    template <TOperand Class>
    [[gnu::always_inline]] void Addwf(const TOp& op) // ADDWF f,d     00 0111 dfff ffff   C Z
    {
        const int sum = Read<Class>(op.F) + W;
        SetC(sum > 0xFF);
        const auto r = static_cast<uint8_t>(sum);
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Andwf(const TOp& op) // ANDWF f,d     00 0101 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) & W);
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Clrf(const TOp& op) // CLRF f        00 0001 1fff ffff   Z
    {
        Write<Class>(op.F, 0);
        SetZ(true);
        Next();
    }
    [[gnu::always_inline]] void Clrw() // CLRW          00 0001 0xxx xxxx   Z
    {
        W = 0;
        SetZ(true);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Comf(const TOp& op) // COMF f,d      00 1001 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(~Read<Class>(op.F));
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Decf(const TOp& op) // DECF f,d      00 0011 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) - 1);
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Decfsz(const TOp& op) // DECFSZ f,d    00 1011 dfff ffff   -
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) - 1);
        Store<Class>(op, r);
        if (r == 0) {
            Next();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Incf(const TOp& op) // INCF f,d      00 1010 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) + 1);
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Incfsz(const TOp& op) // INCFSZ f,d    00 1111 dfff ffff   -
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) + 1);
        Store<Class>(op, r);
        if (r == 0) {
            Next();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Iorwf(const TOp& op) // IORWF f,d     00 0100 dfff ffff   Z
    {
        const auto r = static_cast<uint8_t>(Read<Class>(op.F) | W);
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void
    Movf(const TOp& op) // MOVF f,d      00 1000 dfff ffff   Z   (d = 1 writes nothing back)
    {
        const uint8_t v = Read<Class>(op.F);
        if (!op.ToFile) {
            W = v;
        }
        SetZ(v == 0);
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
        SetC((v & 0x80) != 0);
        Store<Class>(op, static_cast<uint8_t>((v << 1) | (oldC ? 0x01 : 0x00)));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Rrf(const TOp& op) // RRF f,d       00 1100 dfff ffff   C
    {
        const uint8_t v = Read<Class>(op.F);
        const bool oldC = GetC();
        SetC((v & 0x01) != 0);
        Store<Class>(op, static_cast<uint8_t>((v >> 1) | (oldC ? 0x80 : 0x00)));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void
    Subwf(const TOp& op) // SUBWF f,d     00 0010 dfff ffff   C Z   (C = no borrow)
    {
        const uint8_t v = Read<Class>(op.F);
        SetC(W <= v);
        const auto r = static_cast<uint8_t>(v - W);
        Store<Class>(op, r);
        SetZ(r == 0);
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
        Store<Class>(op, r);
        SetZ(r == 0);
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Bcf(const TOp& op) // BCF f,b       01 00bb bfff ffff   -
    {
        Write<Class>(op.F, static_cast<uint8_t>(Read<Class>(op.F) & ~op.BitMask));
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void
    Bsf(const TOp& op) // BSF f,b       01 01bb bfff ffff   -   (also the EECON1 RD and WR triggers)
    {
        Write<Class>(op.F, static_cast<uint8_t>(Read<Class>(op.F) | op.BitMask));
        if constexpr (Class == TOperand::Register) {
            if (op.F == velostra::Reg::EeData && Bank1Selected()) {
                WriteBack();
                Emu.OnEecon1BitSet(op.Bit);
                Reload();
            }
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Btfsc(const TOp& op) // BTFSC f,b     01 10bb bfff ffff   -
    {
        if ((Read<Class>(op.F) & op.BitMask) == 0) {
            Next();
        }
        Next();
    }
    template <TOperand Class>
    [[gnu::always_inline]] void Btfss(const TOp& op) // BTFSS f,b     01 11bb bfff ffff   -
    {
        if ((Read<Class>(op.F) & op.BitMask) != 0) {
            Next();
        }
        Next();
    }
    [[gnu::always_inline]] void Addlw(const TOp& op) // ADDLW k       11 111x kkkk kkkk   C Z
    {
        const int sum = W + op.K;
        SetC(sum > 0xFF);
        W = static_cast<uint8_t>(sum);
        SetZ(W == 0);
        Next();
    }
    [[gnu::always_inline]] void Andlw(const TOp& op) // ANDLW k       11 1001 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W & op.K);
        SetZ(W == 0);
        Next();
    }
    [[gnu::always_inline]] void Iorlw(const TOp& op) // IORLW k       11 1000 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W | op.K);
        SetZ(W == 0);
        Next();
    }
    [[gnu::always_inline]] void Xorlw(const TOp& op) // XORLW k       11 1010 kkkk kkkk   Z
    {
        W = static_cast<uint8_t>(W ^ op.K);
        SetZ(W == 0);
        Next();
    }
    [[gnu::always_inline]] void Movlw(const TOp& op) // MOVLW k       11 00xx kkkk kkkk   -
    {
        W = op.K;
        Next();
    }
    [[gnu::always_inline]] void
    Sublw(const TOp& op) // SUBLW k       11 110x kkkk kkkk   C Z   (C = no borrow)
    {
        SetC(W <= op.K);
        W = static_cast<uint8_t>(op.K - W);
        SetZ(W == 0);
        Next();
    }
    [[gnu::always_inline]] void
    Call(const TOp& op) // CALL k        10 0kkk kkkk kkkk   -   (PCLATH not used)
    {
        Emu.PushAddress((Pc + 1) & velostra::PcMask);
        Pc = op.Target;
    }
    [[gnu::always_inline]] void
    Goto(const TOp& op) // GOTO k        10 1kkk kkkk kkkk   -   (PCLATH not used)
    {
        Pc = op.Target;
    }
    [[gnu::always_inline]] void Return() // RETURN        00 0000 0000 1000   -
    {
        Pc = Emu.PopAddress();
    }
    [[gnu::always_inline]] void Retlw(const TOp& op) // RETLW k       11 01xx kkkk kkkk   -
    {
        W = op.K;
        Pc = Emu.PopAddress();
    }
    [[gnu::always_inline]] void
    Retfie() // RETFIE        00 0000 0000 1001   -   (sets GIE and its latch)
    {
        namespace Reg = velostra::Reg;
        Pc = Emu.PopAddress();
        Write<TOperand::Register>(
            Reg::Intcon,
            static_cast<uint8_t>(Read<TOperand::Register>(Reg::Intcon) | velostra::IntconBit::GIE));
    }
    [[gnu::always_inline]] void Option() // OPTION        00 0000 0110 0010   -   (OPTION := W)
    {
        WriteBack();
        Emu.WriteOption(W);
        Reload();
        Next();
    }
};

void CPicEmu::Step()
{
    if (Model == velostra::TChipModel::Silicon) {
        RunSilicon(1, NoBreakpoint, false, 0, 0);
        return;
    }
    RunSteps<true>(1, NoBreakpoint, false, 0, 0);
}

int CPicEmu::Run(int maxSteps, int breakpointPc)
{
    if (Model == velostra::TChipModel::Silicon) {
        return RunSilicon(maxSteps, breakpointPc, false, 0, 0);
    }
    return RunSteps<false>(maxSteps, breakpointPc, false, 0, 0);
}

int CPicEmu::Run(int maxSteps, int breakpointPc, int lastPortA, int lastPortB)
{
    if (Model == velostra::TChipModel::Silicon) {
        return RunSilicon(maxSteps, breakpointPc, true, lastPortA, lastPortB);
    }
    return RunSteps<false>(maxSteps, breakpointPc, true, lastPortA, lastPortB);
}

// Executes operations until a checked step ends the run or the breakpoint operation stops it.
// Unchecked steps only execute and count down; each checked step runs the per-step sequence.
template <bool SingleStep>
int CPicEmu::RunSteps(int maxSteps, int breakpointPc, bool watchPorts, int lastPortA, int lastPortB)
{
    if (maxSteps <= 0) {
        return 0;
    }
    RunMaxSteps = maxSteps;
    RunStepsDone = 0;
    if constexpr (SingleStep) {
        RunRemaining = 1;
        RunIntervalSteps = 1;
    } else {
        WatchPorts = watchPorts;
        WatchLastPortA = lastPortA;
        WatchLastPortB = lastPortB;
        if (breakpointPc >= 0 && breakpointPc < OpSlots) {
            BreakpointSlot = breakpointPc;
            BreakpointCovered = Ops[static_cast<std::size_t>(breakpointPc)];
            Ops[static_cast<std::size_t>(breakpointPc)].Code = velostra::BreakpointOpCode;
        }
        ScheduleCheckedStep();
    }

    TRun run{*this, PC & velostra::PcMask, RunRemaining, W, 0, false};
    run.SetStatusByte(Regs[velostra::Reg::Status]);
    // A PC outside the 13-bit range (never produced by execution) runs the erased word.
    const TOp* op = &Ops[static_cast<std::size_t>(
        static_cast<unsigned>(PC) < static_cast<unsigned>(OpSlots) ? PC : OpSlots - 1)];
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
            // The PC is on the breakpoint: the run ends here unless this is its first step.
            if (RunStepsDone + RunIntervalSteps - run.Remaining > 0) {
                run.WriteBack();
                ApplyUncheckedSteps();
                return EndRun();
            }
            op = &BreakpointCovered;
            continue;
        default: // NOP, CLRWDT, SLEEP and the words that are not instructions
            run.Next();
            break;
        }
        if constexpr (SingleStep) {
            run.WriteBack();
            FinishStep();
            RunRemaining = 0;
            RunIntervalSteps = 0;
            return 1;
        }
        if (--run.Remaining == 0) {
            run.WriteBack();
            if (!FinishCheckedStep()) {
                return EndRun();
            }
            run.Reload();
        }
        op = &Ops[static_cast<std::size_t>(run.Pc)];
    }
}

// Lifts the breakpoint operation and clears the run's bookkeeping; the fields are current.
int CPicEmu::EndRun()
{
    if (BreakpointSlot >= 0) {
        Ops[static_cast<std::size_t>(BreakpointSlot)] = BreakpointCovered;
        BreakpointSlot = -1;
    }
    const int stepsDone = RunStepsDone;
    RunMaxSteps = 0;
    RunStepsDone = 0;
    RunRemaining = 0;
    RunIntervalSteps = 0;
    WatchPorts = false;
    PortWritesChecked = false;
    return stepsDone;
}
