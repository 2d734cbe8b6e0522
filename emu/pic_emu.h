// CPicEmu: the simulated PIC16F84, instruction-accurate. Program memory as word texts and in
// decoded form, the banked register file, W, PC, the 8-entry ring stack, Timer0, interrupts and
// the 64-byte data EEPROM. No Qt, no I/O: the shell drives it one Step at a time.
#pragma once

#include <array>
#include <cstdint>

class CPicEmu {
public:
    static constexpr int ProgramSize = 1023; // word addresses 0x000-0x3FE
    static constexpr int RegisterFileSize = 255;
    static constexpr int EepromSize = 64;
    static constexpr int StackDepth = 8;

    // pic_emu.cpp: state, public access, reset
    CPicEmu();
    void Reset();
    void ClearEeprom();
    // Copies a 4-digit upper-case hex word text (and its terminator) to address 0..1022.
    void SetProgramWord(const char* text, int address);
    int GetPC() const;
    uint8_t GetW() const;
    uint8_t GetPortA() const;
    uint8_t GetPortB() const;
    uint8_t GetTrisA() const;
    uint8_t GetTrisB() const;
    // Value 1 sets bit `bit` (0..7), any other value clears it. Nothing else happens.
    void SetPortABit(int value, int bit);
    void SetPortBBit(int value, int bit);
    // Raw byte `index` (0x00..0xFE) of the register file, without bank logic.
    uint8_t GetFileRegister(int index) const;
    uint8_t GetEepromByte(int index) const; // index 0..63
    int GetInstructionCount() const;

    // pic_emu_execute.cpp: decoding and execution
    void DecodeProgram(int count);
    void Step();

private:
    friend struct CPicEmuInspector; // white-box access for the unit tests

    // One decoded slot more than program memory: every PC outside 0..ProgramSize-1 executes
    // this slot, which always holds the erased word 3FFF (ADDLW FF).
    static constexpr int ErasedSlot = ProgramSize;
    static constexpr int DecodedSlots = ProgramSize + 1;

    // EeWriteState values.
    static constexpr int EeIdle = 0;
    static constexpr int EeUnlockFirst = 1; // 0x55 written to EECON2
    static constexpr int EeUnlocked = 2;    // then 0xAA
    static constexpr int EeWriteInProgress = 3;

    // The helpers below run inside Step, so they are inline and defined in the internal
    // headers named above each group, which pic_emu_execute.cpp includes.

    // pic_emu_registers.h: the register file as the program sees it, PC, stack and flags
    inline int BankedAddress(int f) const;
    inline uint8_t ReadRegister(int f);
    inline void WriteRegister(int f, uint8_t value);
    inline void WriteOption(uint8_t value);
    inline void SetPCL(int address);
    inline void IncrementPC();
    inline void PushPC();
    inline void PopPC();
    inline void SetZ(bool on);
    inline void SetC(bool on);
    inline bool GetC() const;

    // pic_emu_timer.h: the per-step sequence after each instruction, and interrupt entry
    inline void FinishStep();
    inline void EnterInterrupt(uint8_t flag);

    // pic_emu_eeprom.h: unlock sequence, read and write triggers, write progress
    inline void AdvanceEepromUnlock(uint8_t value);
    inline void OnEecon1BitSet(int bit);
    inline void AdvanceEepromWrite();

    // Fields in their documented order.
    std::array<std::array<char, 5>, ProgramSize> ProgramText{};
    std::array<int, DecodedSlots> ProgramKind{};
    std::array<int, DecodedSlots> ProgramArg1{};
    std::array<int, DecodedSlots> ProgramArg2{};
    std::array<uint8_t, RegisterFileSize> Regs{};
    std::array<uint8_t, EepromSize> Eeprom{};
    int PC = 0;
    std::array<int, StackDepth> Stack{};
    uint8_t StackPtr = 0;
    uint8_t PrescaleCount = 0;
    uint16_t PrescaleRate = 0;
    int GieLatch = 0;
    int EeieLatch = 0;
    int T0ieLatch = 0;
    int RbieLatch = 0;
    int PsaLatch = 0;
    int InteLatch = 0;
    int IntedgLatch = 0;
    uint8_t W = 0;
    int PrevRB0 = 0;
    int PrevPortB = 0;
    int EeWriteState = 0;
    int EeWriteCount = 0;
    int InstructionCount = 0;
};
