// CPicEmu: the simulated PIC16F84, instruction-accurate. Program memory as word texts and in
// decoded form, the banked register file, W, PC, the 8-entry ring stack, Timer0, interrupts and
// the 64-byte data EEPROM. No Qt, no I/O: the shell drives it one Step at a time, or runs many
// steps at once with Run, which gives exactly the results of as many Steps.
//
// Two models run the same program memory. The simple model (the default) executes one
// instruction per step and leaves out indirect addressing, DC, PCLATH, cycle timing, SLEEP and
// the watchdog. The silicon model follows the PIC16F84A data sheet: INDF/FSR, DC, PCLATH,
// two-cycle instructions with Timer0 and the EEPROM counting cycles, SLEEP and its wake-ups,
// the watchdog, and the data sheet's reset values.
#pragma once

#include "pic_emu_ops.h"
#include "pic_registers.h"

#include <array>
#include <cstdint>

namespace velostra {
enum class TChipModel { Simple, Silicon };
} // namespace velostra

class CPicEmu {
public:
    static constexpr int ProgramSize = 1023; // word addresses 0x000-0x3FE
    static constexpr int RegisterFileSize = 255;
    static constexpr int EepromSize = 64;
    static constexpr int StackDepth = 8;
    static constexpr int NoBreakpoint = -1;

    // pic_emu.cpp: state, public access, reset
    CPicEmu();
    // Power-on reset. It first switches to the model last chosen with SetModel.
    void Reset();
    void ClearEeprom();
    // Copies a 4-digit upper-case hex word text (and its terminator) to address 0..1022.
    void SetProgramWord(const char* text, int address);
    // Inline: the host's port check reads these after every step.
    int GetPC() const { return PC; }
    uint8_t GetW() const { return W; }
    uint8_t GetPortA() const { return Regs[velostra::Reg::PortA]; }
    uint8_t GetPortB() const { return Regs[velostra::Reg::PortB]; }
    uint8_t GetTrisA() const { return Regs[velostra::Reg::TrisA]; }
    uint8_t GetTrisB() const { return Regs[velostra::Reg::TrisB]; }
    // Value 1 sets bit `bit` (0..7), any other value clears it. Nothing else happens.
    void SetPortABit(int value, int bit);
    void SetPortBBit(int value, int bit);
    // Raw byte `index` (0x00..0xFE) of the register file, without bank logic.
    uint8_t GetFileRegister(int index) const;
    uint8_t GetEepromByte(int index) const; // index 0..63
    // The ring stack's pointer (0..7): a CALL or an interrupt entry moves it up by one, a
    // return down by one, modulo the stack depth.
    int GetStackPointer() const { return StackPtr; }
    // Instructions executed since the last Reset (wraps after 2^31). In the silicon model
    // interrupt entries and cycles spent asleep are not instructions.
    int GetInstructionCount() const;

    // pic_emu_execute.cpp: decoding and execution
    void DecodeProgram(int count);
    // Simple model: one instruction. Silicon model: one instruction with its one or two
    // cycles, followed by the interrupt entry (two cycles) when one is taken after it; asleep,
    // one cycle passes instead.
    void Step();
    // Simple model: runs up to maxSteps steps (none if maxSteps <= 0) with results identical
    // to calling Step that many times, and returns how many ran.
    // Silicon model: maxSteps is a budget of instruction cycles. Instructions run while less
    // than maxSteps cycles have passed in this run, and the return value is the number of
    // cycles that passed: maxSteps, or up to 3 more when the last instruction took two cycles
    // and an interrupt entry followed it. Asleep, the cycles pass without instructions. The
    // results are those of the same cycles run in any other split into runs or steps.
    // Both models: ends early after a step that leaves the PC on breakpointPc (a breakpoint
    // where the run starts is passed over: the first step always runs). The second form also
    // ends after the first step at which PORTA or PORTB differs from lastPortA / lastPortB, the
    // bytes the host's port check saw last.
    int Run(int maxSteps, int breakpointPc = NoBreakpoint);
    int Run(int maxSteps, int breakpointPc, int lastPortA, int lastPortB);

    // pic_emu_silicon.cpp: the model choice and what only the silicon model uses
    // The model takes effect at the next Reset; until then Step and Run keep the current one.
    // In the silicon model the PC stays within 0-0x3FF (the 1K words wrap), the PORTA/PORTB
    // bytes are the pins (a program write reaches the output pins only; SetPortABit and
    // SetPortBBit set the input levels), and GetFileRegister shows TMR0 and PCL as of the end
    // of the last Step or Run.
    void SetModel(velostra::TChipModel model);
    velostra::TChipModel GetModel() const; // the model Step and Run use now
    // The configuration word (program address 0x2007; erased 3FFF, the default). The silicon
    // model reads WDTE (watchdog on) and FOSC (oscillator start-up after SLEEP with XT, HS or
    // LP) from it at every run and wake-up. The simple model ignores it.
    void SetConfigWord(uint16_t word);
    uint16_t GetConfigWord() const;
    // Oscillator frequency (default 4 MHz; 4 clocks per instruction cycle). The silicon model
    // turns the watchdog's 18 ms and the EEPROM's 4 ms write into cycles with it. Values below
    // 4 Hz count as 4 Hz.
    void SetClockHz(long long hz);
    long long GetClockHz() const;
    // Instruction cycles since the last Reset in the silicon model (0 in the simple model).
    uint64_t GetCycleCount() const;
    bool IsSleeping() const; // silicon model: stopped by SLEEP, waiting for a wake-up
    // A low pulse on /MCLR. Silicon model: the data sheet's MCLR reset (PC 0, SFRs to their
    // reset values, RAM, W, TMR0 and FSR kept; /TO and /PD kept, or /TO = 1 and /PD = 0 when
    // the chip was asleep). Simple model: the same as Reset without switching the model.
    void MclrReset();

private:
    friend struct CPicEmuInspector; // white-box access for the unit tests
    struct TRun;                    // the run loop's working state (pic_emu_execute.cpp)
    struct TSiliconRun;             // the silicon model's run loop state (pic_emu_silicon.cpp)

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

    // pic_emu.cpp: the simple model's reset
    void ResetSimple();

    // pic_emu_silicon.cpp: the silicon model's runs, checkpoints, events and resets
    int RunSilicon(int maxCycles, int breakpointPc, bool watchPorts, int lastPortA, int lastPortB);
    bool SiliconCheckpoint();
    void ProcessDueEvents();
    uint64_t NextEventCycle() const;
    void WakeUp();
    void ExecuteSleep();
    void EnterSiliconInterrupt(uint64_t cycles);
    void SiliconPowerOnReset();
    enum class TSiliconReset { Mclr, Watchdog };
    void SiliconReset(TSiliconReset kind);
    int EndSiliconRun();

    // pic_emu_silicon.h: the silicon model's register door, Timer0, watchdog, pins, EEPROM
    inline uint8_t SiliconRead(int address);
    inline void SiliconWrite(int address, uint8_t value);
    inline void WriteShared(int f, uint8_t value);
    inline void WritePortLatch(int port, uint8_t value);
    inline void WriteTris(int tris, uint8_t value);
    inline void WriteSiliconOption(uint8_t value);
    inline void WriteSiliconIntcon(uint8_t value);
    inline void WriteSiliconEecon1(uint8_t value);
    inline void RequestCheckpoint();
    inline void SamplePins();
    inline void SetIntconFlag(uint8_t flag);
    inline bool InterruptCondition() const;
    inline int Tmr0Ratio() const;
    inline bool Tmr0CountsCycles() const;
    inline uint64_t Tmr0FedCycles(uint64_t now) const;
    inline uint8_t Tmr0Value(uint64_t now) const;
    inline void Tmr0Rebase(uint64_t now);
    inline void Tmr0Write(uint8_t value);
    inline void Tmr0CountEdge();
    inline uint64_t Tmr0OverflowCycle() const;
    inline bool WatchdogEnabled() const;
    inline uint64_t WatchdogTimeoutCycle() const;
    inline void ClearWatchdog(uint64_t now);
    inline uint64_t CyclesForMicroseconds(long long us) const;
    inline int OscillatorStartupCycles() const;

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

    // The silicon model. Times are cycle counts: event N happens at the end of cycle N-1, so
    // the instruction that starts when Cycles = N sees it.
    static constexpr uint64_t NoEvent = UINT64_MAX;
    velostra::TChipModel Model = velostra::TChipModel::Simple;
    velostra::TChipModel NextModel = velostra::TChipModel::Simple;
    uint16_t ConfigWord = 0x3FFF;
    long long ClockHz = 4000000;
    uint64_t Cycles = 0;
    bool Sleeping = false;
    uint64_t WakeCycle = NoEvent; // asleep: when execution resumes after a wake-up
    // Interrupts are sampled at the start of each cycle: the instruction in that cycle still
    // completes, and the one at the vector starts three cycles after the sample.
    uint64_t InterruptSampledAt = NoEvent; // a sample that waits for its instruction to finish
    uint64_t EventRaisedAt = NoEvent;      // a flag or GIE raised inside the last instruction
    // Timer0 is computed, not counted: from cycle Tmr0FeedFrom on, every cycle feeds the 8-bit
    // prescaler, whose count was Tmr0PrescaleBase then, and TMR0 was Tmr0Base. A TMR0 write
    // moves Tmr0FeedFrom two cycles ahead: the increment inhibit.
    uint64_t Tmr0FeedFrom = 0;
    uint8_t Tmr0Base = 0;
    int Tmr0PrescaleBase = 0;
    uint64_t WatchdogClearedAt = 0;
    int EeUnlockStage = 0;            // 1 after 55h into EECON2, 2 after AAh follows
    uint64_t EeWriteDoneAt = NoEvent; // the write in progress completes then
    uint8_t EeWriteAddress = 0;
    uint8_t EeWriteData = 0;
    uint8_t PortALatch = 0; // output latches; PORTA/PORTB bytes are the pins
    uint8_t PortBLatch = 0;
    uint8_t PortBReadLatch = 0; // PORTB as last read: RB7-RB4 compare against it
    uint8_t SeenPinsA = 0;      // the pins the RB0/INT and T0CKI edge detectors saw
    uint8_t SeenPinsB = 0;
    uint64_t RunStartCycle = 0;
    uint64_t RunEndCycle = 0;
    uint64_t RunDeadline = 0; // the run loop's next checkpoint
};
