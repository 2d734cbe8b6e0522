// Shared pieces of the core's tests: white-box access to CPicEmu, tiny instruction encoders,
// and a fixture that loads a program the way the HEX loader does.
#pragma once

#include "pic_emu.h"
#include "pic_registers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

// Reads and sets the fields that the public interface does not expose.
struct CPicEmuInspector {
    static uint8_t& Reg(CPicEmu& emu, int index)
    {
        return emu.Regs.at(static_cast<std::size_t>(index));
    }
    static uint8_t& W(CPicEmu& emu) { return emu.W; }
    static int& PC(CPicEmu& emu) { return emu.PC; }
    static int& StackEntry(CPicEmu& emu, int index)
    {
        return emu.Stack.at(static_cast<std::size_t>(index));
    }
    static uint8_t& StackPtr(CPicEmu& emu) { return emu.StackPtr; }
    static uint8_t& PrescaleCount(CPicEmu& emu) { return emu.PrescaleCount; }
    static uint16_t& PrescaleRate(CPicEmu& emu) { return emu.PrescaleRate; }
    static int& PsaLatch(CPicEmu& emu) { return emu.PsaLatch; }
    static int& IntedgLatch(CPicEmu& emu) { return emu.IntedgLatch; }
    static int& GieLatch(CPicEmu& emu) { return emu.GieLatch; }
    static int& EeieLatch(CPicEmu& emu) { return emu.EeieLatch; }
    static int& T0ieLatch(CPicEmu& emu) { return emu.T0ieLatch; }
    static int& InteLatch(CPicEmu& emu) { return emu.InteLatch; }
    static int& RbieLatch(CPicEmu& emu) { return emu.RbieLatch; }
    static int& EeWriteState(CPicEmu& emu) { return emu.EeWriteState; }
    static int& EeWriteCount(CPicEmu& emu) { return emu.EeWriteCount; }
    static int& InstructionCount(CPicEmu& emu) { return emu.InstructionCount; }
    static int& PrevRB0(CPicEmu& emu) { return emu.PrevRB0; }
    static int& PrevPortB(CPicEmu& emu) { return emu.PrevPortB; }
    static uint8_t& Eeprom(CPicEmu& emu, int index)
    {
        return emu.Eeprom.at(static_cast<std::size_t>(index));
    }
    static int Kind(const CPicEmu& emu, int slot)
    {
        return emu.ProgramKind.at(static_cast<std::size_t>(slot));
    }
    static int& Arg1(CPicEmu& emu, int slot)
    {
        return emu.ProgramArg1.at(static_cast<std::size_t>(slot));
    }
    static int& Arg2(CPicEmu& emu, int slot)
    {
        return emu.ProgramArg2.at(static_cast<std::size_t>(slot));
    }
    static const char* Text(const CPicEmu& emu, int address)
    {
        return emu.ProgramText.at(static_cast<std::size_t>(address)).data();
    }
    // The silicon model's state.
    static uint64_t& Cycles(CPicEmu& emu) { return emu.Cycles; }
    static uint8_t& PortALatch(CPicEmu& emu) { return emu.PortALatch; }
    static uint8_t& PortBLatch(CPicEmu& emu) { return emu.PortBLatch; }
};

namespace velostra::test {

// Destination bit of the byte-oriented instructions.
constexpr int ToW = 0;
constexpr int ToF = 1;

constexpr uint16_t ByteOp(int opcode, int f, int d)
{
    return static_cast<uint16_t>((opcode << 8) | (d << 7) | (f & 0x7F));
}
constexpr uint16_t BitOp(int opcode, int f, int b)
{
    return static_cast<uint16_t>((opcode << 10) | (b << 7) | (f & 0x7F));
}
constexpr uint16_t LiteralOp(int opcode, int k)
{
    return static_cast<uint16_t>((opcode << 8) | (k & 0xFF));
}

constexpr uint16_t Addwf(int f, int d) { return ByteOp(0x07, f, d); }
constexpr uint16_t Andwf(int f, int d) { return ByteOp(0x05, f, d); }
constexpr uint16_t Clrf(int f) { return ByteOp(0x01, f, 1); }
constexpr uint16_t Clrw() { return 0x0100; }
constexpr uint16_t Comf(int f, int d) { return ByteOp(0x09, f, d); }
constexpr uint16_t Decf(int f, int d) { return ByteOp(0x03, f, d); }
constexpr uint16_t Decfsz(int f, int d) { return ByteOp(0x0B, f, d); }
constexpr uint16_t Incf(int f, int d) { return ByteOp(0x0A, f, d); }
constexpr uint16_t Incfsz(int f, int d) { return ByteOp(0x0F, f, d); }
constexpr uint16_t Iorwf(int f, int d) { return ByteOp(0x04, f, d); }
constexpr uint16_t Movf(int f, int d) { return ByteOp(0x08, f, d); }
constexpr uint16_t Movwf(int f) { return ByteOp(0x00, f, 1); }
constexpr uint16_t Nop() { return 0x0000; }
constexpr uint16_t Rlf(int f, int d) { return ByteOp(0x0D, f, d); }
constexpr uint16_t Rrf(int f, int d) { return ByteOp(0x0C, f, d); }
constexpr uint16_t Subwf(int f, int d) { return ByteOp(0x02, f, d); }
constexpr uint16_t Swapf(int f, int d) { return ByteOp(0x0E, f, d); }
constexpr uint16_t Xorwf(int f, int d) { return ByteOp(0x06, f, d); }
constexpr uint16_t Bcf(int f, int b) { return BitOp(0x4, f, b); }
constexpr uint16_t Bsf(int f, int b) { return BitOp(0x5, f, b); }
constexpr uint16_t Btfsc(int f, int b) { return BitOp(0x6, f, b); }
constexpr uint16_t Btfss(int f, int b) { return BitOp(0x7, f, b); }
constexpr uint16_t Addlw(int k) { return LiteralOp(0x3E, k); }
constexpr uint16_t Andlw(int k) { return LiteralOp(0x39, k); }
constexpr uint16_t Call(int k) { return static_cast<uint16_t>(0x2000 | (k & 0x7FF)); }
constexpr uint16_t Clrwdt() { return 0x0064; }
constexpr uint16_t Goto(int k) { return static_cast<uint16_t>(0x2800 | (k & 0x7FF)); }
constexpr uint16_t Iorlw(int k) { return LiteralOp(0x38, k); }
constexpr uint16_t Movlw(int k) { return LiteralOp(0x30, k); }
constexpr uint16_t Retfie() { return 0x0009; }
constexpr uint16_t Retlw(int k) { return LiteralOp(0x34, k); }
constexpr uint16_t Return() { return 0x0008; }
constexpr uint16_t Sleep() { return 0x0063; }
constexpr uint16_t Sublw(int k) { return LiteralOp(0x3C, k); }
constexpr uint16_t Xorlw(int k) { return LiteralOp(0x3A, k); }
constexpr uint16_t Option() { return 0x0062; }

// Loads words at addresses 0.. as the HEX loader does: SetProgramWord for each address in
// turn, DecodeProgram(n), Reset.
inline void LoadProgram(CPicEmu& emu, const std::vector<uint16_t>& words)
{
    char text[8];
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(words[i]));
        emu.SetProgramWord(text, static_cast<int>(i));
    }
    emu.DecodeProgram(static_cast<int>(words.size()));
    emu.Reset();
}

// Loads words at the given addresses; gaps below the highest address hold the erased word.
inline void LoadProgramAt(CPicEmu& emu, const std::map<int, uint16_t>& placed)
{
    const int count = placed.empty() ? 0 : placed.rbegin()->first + 1;
    std::vector<uint16_t> words(static_cast<std::size_t>(count), 0x3FFF);
    for (const auto& [address, word] : placed) {
        words[static_cast<std::size_t>(address)] = word;
    }
    LoadProgram(emu, words);
}

// Loads words as LoadProgram does, into the silicon model with the given configuration word.
inline void LoadSiliconProgram(CPicEmu& emu, const std::vector<uint16_t>& words,
                               uint16_t configWord = static_cast<uint16_t>(ConfigWordErased &
                                                                           ~ConfigBit::WDTE))
{
    emu.SetModel(TChipModel::Silicon);
    emu.SetConfigWord(configWord);
    LoadProgram(emu, words);
}

class EmuTest : public ::testing::Test {
protected:
    using I = CPicEmuInspector;

    void Load(const std::vector<uint16_t>& words) { LoadProgram(emu, words); }
    void LoadAt(const std::map<int, uint16_t>& placed) { LoadProgramAt(emu, placed); }
    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i) {
            emu.Step();
        }
    }
    uint8_t& RegByte(int index) { return I::Reg(emu, index); }
    // Sets STATUS in both copies, as a program write would.
    void SetStatus(uint8_t value)
    {
        RegByte(Reg::Status) = value;
        RegByte(Reg::Status | Reg::Bank1) = value;
    }
    uint8_t Status() { return RegByte(Reg::Status); }

    CPicEmu emu;
};

} // namespace velostra::test
