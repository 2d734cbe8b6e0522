// CPicEmu: the simulated PIC16F84, instruction-accurate. Program memory as word texts and in
// decoded form, the banked register file, W, PC, the 8-entry ring stack, Timer0, interrupts and
// the 64-byte data EEPROM. No Qt, no I/O: the shell drives it one Step at a time, or runs many
// steps at once with Run, which gives exactly the results of as many Steps.
#pragma once

#include "pic_emu_ops.h"

#include <array>
#include <cstdint>

class CPicEmu {
public:
    static constexpr int ProgramSize = 1023; // word addresses 0x000-0x3FE
    static constexpr int RegisterFileSize = 255;
    static constexpr int EepromSize = 64;
    static constexpr int StackDepth = 8;
    static constexpr int NoBreakpoint = -1;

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
    // Runs up to maxSteps steps (none if maxSteps <= 0) with results identical to calling Step
    // that many times, and returns how many ran. Ends early after a step that leaves the PC on
    // breakpointPc (a breakpoint where the run starts is passed over: the first step always
    // runs). The second form also ends after the first step at which PORTA or PORTB differs
    // from lastPortA / lastPortB, the bytes the host's port check saw last.
    int Run(int maxSteps, int breakpointPc = NoBreakpoint);
    int Run(int maxSteps, int breakpointPc, int lastPortA, int lastPortB);

private:
    friend struct CPicEmuInspector; // white-box access for the unit tests
    struct TRun;                    // the run loop's working state (pic_emu_execute.cpp)

    // One decoded slot more than program memory: every PC outside 0..ProgramSize-1 executes
    // this slot, which always holds the erased word 3FFF (ADDLW FF).
    static constexpr int ErasedSlot = ProgramSize;
    static constexpr int DecodedSlots = ProgramSize + 1;
    // Executable operations, one per 13-bit PC value: every PC outside program memory runs the
    // erased word, so the run loop indexes them without a range check.
    static constexpr int OpSlots = 0x2000;

    // pic_emu_execute.cpp
    void BuildOps();
    // SingleStep: one step, always a checked one, with no breakpoint and no port check.
    template <bool SingleStep>
    int RunSteps(int maxSteps, int breakpointPc, bool watchPorts, int lastPortA, int lastPortB);
    int EndRun();

    // EeWriteState values.
    static constexpr int EeIdle = 0;
    static constexpr int EeUnlockFirst = 1; // 0x55 written to EECON2
    static constexpr int EeUnlocked = 2;    // then 0xAA
    static constexpr int EeWriteInProgress = 3;

    // The helpers below run inside Step, so they are inline and defined in the internal
    // headers named above each group, which pic_emu_execute.cpp includes.

    // pic_emu_registers.h: the register file as the program sees it, PCL and the stack
    inline int BankedAddress(int f) const;
    inline uint8_t ReadRegister(int f);
    inline void WriteRegister(int f, uint8_t value);
    inline void WriteOption(uint8_t value);
    inline void SetPCL(int address);
    inline void PushPC();
    inline void PushAddress(int address);
    inline int PopAddress();

    // pic_emu_timer.h: the per-step sequence after each instruction, and interrupt entry
    inline void FinishStep();
    inline void EnterInterrupt(uint8_t flag);
    // The run's checked steps: between two of them the per-step sequence has nothing to do but
    // count, so those steps are only counted and applied to the counters when needed.
    inline int StepsToTimer0Overflow() const;
    inline void ScheduleCheckedStep();
    inline void ApplyUncheckedSteps();
    inline void CheckThisStep();
    inline bool FinishCheckedStep();
    inline void OnPortWritten(int address);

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

    // Derived from the decoded tables by DecodeProgram: what the run loop executes.
    std::array<velostra::TOp, OpSlots> Ops{};
    // Bookkeeping of the run in progress (all 0 between runs). RunRemaining counts down to the
    // next checked step; the RunIntervalSteps - RunRemaining steps since the last count update
    // are executed but not yet applied to TMR0, the prescaler and the counts.
    int RunMaxSteps = 0;
    int RunStepsDone = 0;
    int RunRemaining = 0;
    int RunIntervalSteps = 0;
    bool WatchPorts = false;
    bool PortWritesChecked = false; // WatchPorts, or GIE with INTE or RBIE, at the last schedule
    int WatchLastPortA = 0;
    int WatchLastPortB = 0;
    int BreakpointSlot = -1; // the Ops entry the breakpoint operation covers, -1 for none
    velostra::TOp BreakpointCovered{};
};
