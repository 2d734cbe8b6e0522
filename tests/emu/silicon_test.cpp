// The silicon model, behaviour by behaviour: indirect addressing, DC, STATUS as a destination,
// PCLATH, instruction cycles, Timer0, interrupt latency, SLEEP and its wake-ups, the
// watchdog, the EEPROM, the pins, the resets, and runs in any split.
#include "emu_test_support.h"

#include <map>
#include <random>
#include <string>
#include <vector>

namespace velostra::test {
namespace {

using I = CPicEmuInspector;

constexpr uint16_t ConfigRcNoWatchdog = 0x3FFB;
constexpr uint16_t ConfigRcWatchdog = 0x3FFF;
constexpr uint16_t ConfigXtNoWatchdog = 0x3FF9;
constexpr uint16_t ConfigXtWatchdog = 0x3FFD;

// Bank switches and small sequences the programs below are built of.
constexpr uint16_t Bank1() { return Bsf(Reg::Status, 5); }
constexpr uint16_t Bank0() { return Bcf(Reg::Status, 5); }
std::vector<uint16_t> Then(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<uint16_t> Nops(int count) { return std::vector<uint16_t>(count, Nop()); }

class SiliconTest : public ::testing::Test {
protected:
    void Load(const std::vector<uint16_t>& words, uint16_t config = ConfigRcNoWatchdog)
    {
        LoadSiliconProgram(emu, words, config);
    }
    void LoadAt(const std::map<int, uint16_t>& placed, uint16_t config = ConfigRcNoWatchdog)
    {
        emu.SetModel(TChipModel::Silicon);
        emu.SetConfigWord(config);
        LoadProgramAt(emu, placed);
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            emu.Step();
        }
    }
    // Steps until the PC is `pc`; false after `limit` steps.
    bool StepTo(int pc, int limit = 100000)
    {
        for (int i = 0; i < limit && emu.GetPC() != pc; ++i) {
            emu.Step();
        }
        return emu.GetPC() == pc;
    }
    uint8_t Reg(int address) { return emu.GetFileRegister(address); }
    uint8_t Status() { return Reg(Reg::Status); }
    uint64_t Cycles() { return emu.GetCycleCount(); }

    CPicEmu emu;
};

TEST_F(SiliconTest, ModelTakesEffectAtResetAndSimpleStaysTheDefault)
{
    EXPECT_EQ(emu.GetModel(), TChipModel::Simple);
    Load({Goto(0)});
    emu.SetModel(TChipModel::Simple);
    EXPECT_EQ(emu.GetModel(), TChipModel::Silicon); // until the next reset
    emu.Step();
    EXPECT_EQ(Cycles(), 2u);
    emu.Reset();
    EXPECT_EQ(emu.GetModel(), TChipModel::Simple);
    EXPECT_EQ(emu.Run(10), 10); // steps again, not cycles
    EXPECT_EQ(Cycles(), 0u);
    EXPECT_EQ(Status(), StatusAtReset);
}

TEST_F(SiliconTest, IndfReachesTheRegisterFsrNames)
{
    struct Case {
        const char* name;
        uint8_t fsr;
        int reached; // the byte INDF reads and writes, -1 for none
    };
    const Case cases[] = {
        {"RAM in bank 0", 0x20, 0x20},
        {"RAM through bank 1 (bit 7)", 0xA0, 0x20},
        {"TRISB through bit 7", 0x86, 0x86},
        {"PORTB", 0x06, 0x06},
        {"PCLATH", 0x0A, 0x0A},
        {"FSR 0: INDF itself", 0x00, -1},
        {"FSR 80: INDF itself", 0x80, -1},
        {"unimplemented 50", 0x50, -1},
        {"unimplemented D0 (bank 1)", 0xD0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read: W = INDF. Write: INDF = 0x15. Read back: W = INDF.
        Load({Bank1(), Clrf(0x06), Bank0(), Movlw(0x5A), Movwf(0x20), Movlw(0x0B), Movwf(0x0A),
              Movlw(0x3C), Movwf(0x06), Movlw(c.fsr), Movwf(Reg::Fsr), Movf(Reg::Indf, ToW),
              Movwf(0x21), Movlw(0x15), Movwf(Reg::Indf), Movf(Reg::Indf, ToW)});
        Steps(11);
        const uint8_t before = c.reached < 0 ? 0 : Reg(c.reached);
        Steps(2);
        EXPECT_EQ(Reg(0x21), before) << "first read";
        Steps(3);
        if (c.reached < 0) {
            EXPECT_EQ(emu.GetW(), 0);
            EXPECT_EQ(Reg(0x20), 0x5A);
        } else {
            const uint8_t implemented = c.reached == 0x0A ? 0x15 & PclathBit::Implemented : 0x15;
            EXPECT_EQ(Reg(c.reached), implemented);
            EXPECT_EQ(emu.GetW(), implemented);
        }
    }
}

TEST_F(SiliconTest, ArithmeticSetsDigitCarry)
{
    struct Case {
        const char* name;
        uint16_t word; // operates on W and register 0x20
        uint8_t w, f;
        uint8_t result; // W, or 0x20 for d = 1
        bool toFile, c, dc, z;
    };
    const Case cases[] = {
        {"ADDLW 08 + 08: carry out of bit 3", Addlw(0x08), 0x08, 0, 0x10, false, false, true,
         false},
        {"ADDLW 07 + 08: none", Addlw(0x07), 0x08, 0, 0x0F, false, false, false, false},
        {"ADDLW 88 + 88: both carries", Addlw(0x88), 0x88, 0, 0x10, false, true, true, false},
        {"ADDLW 80 + 80: C and Z, no DC", Addlw(0x80), 0x80, 0, 0x00, false, true, false, true},
        {"ADDWF FF + 01 to f", Addwf(0x20, ToF), 0x01, 0xFF, 0x00, true, true, true, true},
        {"ADDWF 0F + 01 to W", Addwf(0x20, ToW), 0x01, 0x0F, 0x10, false, false, true, false},
        {"SUBWF 10 - 01: borrow from bit 4", Subwf(0x20, ToW), 0x01, 0x10, 0x0F, false, true, false,
         false},
        {"SUBWF 10 - 10: no borrow", Subwf(0x20, ToF), 0x10, 0x10, 0x00, true, true, true, true},
        {"SUBWF 00 - 01: borrows", Subwf(0x20, ToW), 0x01, 0x00, 0xFF, false, false, false, false},
        {"SUBWF 1F - 0F", Subwf(0x20, ToW), 0x0F, 0x1F, 0x10, false, true, true, false},
        {"SUBLW 05 - 06", Sublw(0x05), 0x06, 0, 0xFF, false, false, false, false},
        {"SUBLW 20 - 01: borrow from bit 4", Sublw(0x20), 0x01, 0, 0x1F, false, true, false, false},
        {"SUBLW 3A - 2A", Sublw(0x3A), 0x2A, 0, 0x10, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DC starts opposite to the expected value, so that keeping it would show.
        Load({Movlw(c.f), Movwf(0x20), Movlw(c.dc ? 0x00 : StatusBit::DC), Movwf(Reg::Status),
              Movlw(c.w), c.word});
        Steps(6);
        EXPECT_EQ(c.toFile ? Reg(0x20) : emu.GetW(), c.result);
        EXPECT_EQ((Status() & StatusBit::C) != 0, c.c);
        EXPECT_EQ((Status() & StatusBit::DC) != 0, c.dc);
        EXPECT_EQ((Status() & StatusBit::Z) != 0, c.z);
    }
}

TEST_F(SiliconTest, StatusAsDestinationKeepsTheReadOnlyAndFlagBits)
{
    struct Case {
        const char* name;
        uint16_t word;
        uint8_t w;
        uint8_t status; // after
    };
    // STATUS before: RP0, /TO, /PD, DC and C set (0x3B).
    const Case cases[] = {
        {"CLRF: 000u u1uu", Clrf(Reg::Status), 0x00, 0x1F},
        {"MOVWF 00: /TO and /PD cannot be written", Movwf(Reg::Status), 0x00, 0x18},
        {"MOVWF E7: every writable bit", Movwf(Reg::Status), 0xE7, 0xFF},
        {"ANDWF 00,F: Z from the logic, DC and C kept", Andwf(Reg::Status, ToF), 0x00, 0x1F},
        {"SWAPF,F: no flags, all but /TO /PD written", Swapf(Reg::Status, ToF), 0x00, 0xBB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({Movlw(0x23), Movwf(Reg::Status), Movlw(c.w), c.word});
        Steps(4);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(Reg(Reg::Status | Reg::Bank1), c.status);
    }
}

TEST_F(SiliconTest, PclathGivesJumpsTheirUpperBitsWithinOneKWords)
{
    struct Case {
        const char* name;
        std::map<int, uint16_t> program;
        int steps;
        int pc;
        uint64_t cycles;
    };
    const Case cases[] = {
        {"GOTO with PCLATH<4:3> set wraps to k",
         {{0, Movlw(0x18)}, {1, Movwf(Reg::Pclath)}, {2, Goto(0x123)}},
         3,
         0x123,
         4},
        {"MOVWF PCL: PCLATH<1:0> give PC<9:8>",
         {{0, Movlw(0x01)}, {1, Movwf(Reg::Pclath)}, {2, Movlw(0x23)}, {3, Movwf(Reg::Pcl)}},
         4,
         0x123,
         5},
        {"MOVWF PCL: PCLATH 05 wraps to page 1",
         {{0, Movlw(0x05)}, {1, Movwf(Reg::Pclath)}, {2, Movlw(0x23)}, {3, Movwf(Reg::Pcl)}},
         4,
         0x123,
         5},
        {"ADDWF PCL,F: a table jump from the next address",
         {{0, Movlw(0x03)}, {1, Addwf(Reg::Pcl, ToF)}},
         2,
         0x005,
         3},
        {"ADDWF PCL,F across a page end stays in PCLATH's page",
         {{0xFD, Clrf(Reg::Pclath)},
          {0xFE, Addwf(Reg::Pcl, ToF)},
          {0, Goto(0xFC)},
          {0xFC, Movlw(0x02)}},
         4,
         0x001,
         6},
        {"CALL with PCLATH<4:3> set",
         {{0, Movlw(0x1F)}, {1, Movwf(Reg::Pclath)}, {2, Call(0x050)}},
         3,
         0x050,
         4},
        {"past the last word to 0", {{0, Goto(0x3FE)}, {0x3FE, Nop()}}, 3, 0x000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAt(c.program);
        Steps(c.steps);
        EXPECT_EQ(emu.GetPC(), c.pc);
        EXPECT_EQ(Cycles(), c.cycles);
    }
    // PCLATH has 5 bits; reading PCL gives the address after the instruction.
    LoadAt({{0x120, Movlw(0xFF)},
            {0x121, Movwf(Reg::Pclath)},
            {0x122, Movf(Reg::Pcl, ToW)},
            {0, Goto(0x120)}});
    Steps(3);
    EXPECT_EQ(Reg(Reg::Pclath), 0x1F);
    emu.Step();
    EXPECT_EQ(emu.GetW(), 0x23);
}

TEST_F(SiliconTest, InstructionsTakeOneCycleOrTwoWhenThePcChanges)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> setup; // run first, one step each
        uint16_t word;
        uint64_t cycles;
    };
    const Case cases[] = {
        {"NOP", {}, Nop(), 1},
        {"MOVLW", {}, Movlw(1), 1},
        {"GOTO", {}, Goto(5), 2},
        {"CALL", {}, Call(5), 2},
        {"RETURN", {}, Return(), 2},
        {"RETLW", {}, Retlw(1), 2},
        {"RETFIE", {}, Retfie(), 2},
        {"BTFSC not taken", {Movlw(1), Movwf(0x20)}, Btfsc(0x20, 0), 1},
        {"BTFSC taken", {}, Btfsc(0x20, 0), 2},
        {"BTFSS taken", {Movlw(1), Movwf(0x20)}, Btfss(0x20, 0), 2},
        {"DECFSZ to 1", {Movlw(2), Movwf(0x20)}, Decfsz(0x20, ToF), 1},
        {"DECFSZ to 0", {Movlw(1), Movwf(0x20)}, Decfsz(0x20, ToF), 2},
        {"INCFSZ to 0", {Movlw(0xFF), Movwf(0x20)}, Incfsz(0x20, ToW), 2},
        {"MOVWF PCL", {Movlw(9)}, Movwf(Reg::Pcl), 2},
        {"BSF PCL,0", {}, Bsf(Reg::Pcl, 0), 2},
        {"MOVF PCL,W (a read)", {}, Movf(Reg::Pcl, ToW), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(Then(c.setup, {c.word}));
        Steps(static_cast<int>(c.setup.size()));
        const uint64_t before = Cycles();
        const int instructions = emu.GetInstructionCount();
        emu.Step();
        EXPECT_EQ(Cycles() - before, c.cycles);
        EXPECT_EQ(emu.GetInstructionCount(), instructions + 1);
    }
}

TEST_F(SiliconTest, RunCountsCyclesAndMayEndPastTheBudget)
{
    Load({Goto(0)});
    EXPECT_EQ(emu.Run(0), 0);
    EXPECT_EQ(emu.Run(4), 4);
    EXPECT_EQ(emu.Run(5), 6); // three GOTOs: the last one starts with one cycle left
    EXPECT_EQ(Cycles(), 10u);
    EXPECT_EQ(emu.GetInstructionCount(), 5);
}

// TMR0 read by MOVF at a given distance after a CLRF TMR0 (the write's cycle and the next are
// not counted), by prescaler setting.
TEST_F(SiliconTest, Timer0CountsCyclesAfterTheWriteInhibit)
{
    struct Case {
        const char* name;
        uint8_t option;
        int nopsAfterWrite;
        uint8_t tmr0;
    };
    const Case cases[] = {
        {"1:1, next cycle", 0x08, 0, 0}, {"1:1, two on", 0x08, 1, 0},
        {"1:1, three on", 0x08, 2, 1},   {"1:1, ten on", 0x08, 9, 8},
        {"1:2, three on", 0x00, 2, 0},   {"1:2, four on", 0x00, 3, 1},
        {"1:2, seven on", 0x00, 6, 2},   {"1:256, 257 on", 0x07, 256, 0},
        {"1:256, 258 on", 0x07, 257, 1}, {"counter mode: no cycles", 0x28, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int end = 4 + c.nopsAfterWrite;
        Load(Then(Then({Movlw(c.option), Option(), Clrf(Reg::Tmr0)}, Nops(c.nopsAfterWrite)),
                  {Movf(Reg::Tmr0, ToW), Goto(end)}));
        emu.Run(1000);
        EXPECT_EQ(emu.GetW(), c.tmr0);
    }
}

TEST_F(SiliconTest, Timer0OverflowSetsT0ifAtItsCycleAndCountsT0ckiEdges)
{
    // 1:1; TMR0 = FE at cycle 3: counted from the end of cycle 5, so 00 and T0IF at cycle 7.
    Load({Movlw(0x08), Option(), Movlw(0xFE), Movwf(Reg::Tmr0), Goto(4)});
    while (Cycles() < 6) {
        emu.Step();
    }
    EXPECT_EQ(Cycles(), 6u);
    EXPECT_EQ(Reg(Reg::Intcon) & IntconBit::T0IF, 0);
    emu.Step();
    EXPECT_EQ(Cycles(), 8u);
    EXPECT_NE(Reg(Reg::Intcon) & IntconBit::T0IF, 0);
    EXPECT_EQ(Reg(Reg::Tmr0), 1);

    // Counter mode after reset (OPTION FF: T0CS, falling edges, prescaler at the watchdog).
    Load({Goto(0)});
    const int fallingEdges = 3;
    for (int i = 0; i < fallingEdges; ++i) {
        emu.SetPortABit(1, 4);
        emu.Run(2);
        emu.SetPortABit(0, 4);
        emu.Run(2);
    }
    EXPECT_EQ(Reg(Reg::Tmr0), fallingEdges);
}

// A Timer0 overflow with GIE and T0IE: the instruction in the cycle the flag is seen finishes,
// and the vector's instruction starts three cycles after that cycle.
TEST_F(SiliconTest, InterruptEntryStartsTheVectorThreeCyclesAfterTheFlag)
{
    struct Case {
        const char* name;
        uint8_t tmr0; // written at cycle 7 with 1:1: the flag is seen at 9 + 256 - tmr0
        int pushed;   // the return address
        uint64_t atVector;
    };
    // Cycles: 0 GOTO 5; 2 MOVLW 08; 3 OPTION; 4 MOVLW A0; 5 MOVWF INTCON; 6 MOVLW t;
    // 7 MOVWF TMR0; 8-11 NOPs at B-E; 12-13 GOTO 10 at F; 14-15 GOTO 10 at 10.
    const Case cases[] = {
        {"flag seen at 10, a NOP's cycle: that NOP runs", 0xFF, 0x0E, 13},
        {"flag seen at 12, the first cycle of GOTO: it runs", 0xFD, 0x10, 15},
        {"flag seen at 13, the second cycle of GOTO", 0xFC, 0x10, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAt({{0, Goto(5)},
                {4, Nop()},
                {5, Movlw(0x08)},
                {6, Option()},
                {7, Movlw(0xA0)},
                {8, Movwf(Reg::Intcon)},
                {9, Movlw(c.tmr0)},
                {0x0A, Movwf(Reg::Tmr0)},
                {0x0B, Nop()},
                {0x0C, Nop()},
                {0x0D, Nop()},
                {0x0E, Nop()},
                {0x0F, Goto(0x10)},
                {0x10, Goto(0x10)}});
        ASSERT_TRUE(StepTo(4, 50));
        EXPECT_EQ(Cycles(), c.atVector);
        EXPECT_EQ(I::StackEntry(emu, 0), c.pushed);
        EXPECT_EQ(Reg(Reg::Intcon) & (IntconBit::GIE | IntconBit::T0IF), IntconBit::T0IF);
    }
}

// SLEEP at 0x10 after a set-up that enables one source; then the cycles until the
// instruction after SLEEP has run, counted from the cycle the source fired.
TEST_F(SiliconTest, SleepWakesOnEachSourceWithToAndPd)
{
    enum class Source { RbInt, RbChange, Eeprom, Watchdog };
    struct Case {
        const char* name;
        Source source;
        uint16_t config;
        uint8_t intcon; // enables written before SLEEP
        bool wakes;
        uint8_t toPd;        // /TO and /PD afterwards
        uint64_t wakeCycles; // from the source firing to the end of the instruction after SLEEP
    };
    const Case cases[] = {
        {"RB0/INT rising edge", Source::RbInt, ConfigRcNoWatchdog, IntconBit::INTE, true,
         StatusBit::TO, 1},
        {"RB0/INT, XT oscillator start-up", Source::RbInt, ConfigXtNoWatchdog, IntconBit::INTE,
         true, StatusBit::TO, 256 + 1},
        {"RB4 change", Source::RbChange, ConfigRcNoWatchdog, IntconBit::RBIE, true, StatusBit::TO,
         1},
        {"EEPROM write complete, 4 ms from WR", Source::Eeprom, ConfigRcNoWatchdog, IntconBit::EEIE,
         true, StatusBit::TO, 4000 + 1},
        {"watchdog, 18 ms from SLEEP", Source::Watchdog, ConfigRcWatchdog, 0, true, 0, 18000 + 1},
        {"RB0 edge without INTE", Source::RbInt, ConfigRcNoWatchdog, 0, false, StatusBit::TO, 0},
        {"RB4 change without RBIE", Source::RbChange, ConfigRcNoWatchdog, IntconBit::INTE, false,
         StatusBit::TO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TRISB = F1, OPTION = 40 (INTEDG rising, prescaler to Timer0), INTCON, PORTB read,
        // then for the EEPROM the write sequence with WR at 0x0F; SLEEP at 0x10.
        std::map<int, uint16_t> program = {
            {0, Bank1()},         {1, Movlw(0xF1)},  {2, Movwf(0x06)},     {3, Bank0()},
            {4, Movlw(0x40)},     {5, Option()},     {6, Movlw(c.intcon)}, {7, Movwf(Reg::Intcon)},
            {8, Movf(0x06, ToW)}, {9, Bank1()},      {0x0F, Nop()},        {0x10, Sleep()},
            {0x11, Nop()},        {0x12, Goto(0x12)}};
        if (c.source == Source::Eeprom) {
            program[0x0A] = Bsf(0x08, 2); // WREN
            program[0x0B] = Movlw(0x55);
            program[0x0C] = Movwf(0x09);
            program[0x0D] = Movlw(0xAA);
            program[0x0E] = Movwf(0x09);
            program[0x0F] = Bsf(0x08, 1); // WR
        }
        LoadAt(program, c.config);
        ASSERT_TRUE(StepTo(0x0F, 30));
        uint64_t fired = Cycles();
        ASSERT_TRUE(StepTo(0x11, 3));
        if (c.source == Source::Watchdog) {
            fired = Cycles();
        }
        EXPECT_TRUE(emu.IsSleeping());
        EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), StatusBit::TO);
        if (c.source == Source::RbInt || c.source == Source::RbChange) {
            EXPECT_EQ(emu.Run(100), 100);
            emu.SetPortBBit(1, c.source == Source::RbInt ? 0 : 4);
            fired = Cycles();
        }
        const bool woke = StepTo(0x12, 20000);
        EXPECT_EQ(woke, c.wakes);
        EXPECT_EQ(emu.IsSleeping(), !c.wakes);
        if (woke) {
            EXPECT_EQ(Cycles() - fired, c.wakeCycles);
        }
        EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), c.toPd);
    }
}

TEST_F(SiliconTest, WakeUpWithGieRunsTheNextInstructionThenEntersTheInterrupt)
{
    // OPTION 40: rising RB0 edge; GIE | INTE; SLEEP at 4+... the vector holds GOTO 0x20.
    LoadAt({{0, Goto(0x05)},
            {4, Goto(0x20)},
            {5, Movlw(0x40)},
            {6, Option()},
            {7, Movlw(IntconBit::GIE | IntconBit::INTE)},
            {8, Movwf(Reg::Intcon)},
            {9, Sleep()},
            {0x0A, Incf(0x30, ToF)},
            {0x0B, Goto(0x0B)},
            {0x20, Goto(0x20)}});
    ASSERT_TRUE(StepTo(0x0A, 10));
    ASSERT_TRUE(emu.IsSleeping());
    emu.Run(50);
    emu.SetPortBBit(1, 0);
    const uint64_t fired = Cycles();
    ASSERT_TRUE(StepTo(4, 5));
    EXPECT_EQ(Reg(0x30), 1); // the instruction after SLEEP ran first
    EXPECT_EQ(I::StackEntry(emu, 0), 0x0B);
    EXPECT_EQ(Cycles() - fired, 3u); // INCF, then two dummy cycles
    EXPECT_EQ(Reg(Reg::Intcon) & (IntconBit::GIE | IntconBit::INTF), IntconBit::INTF);
}

TEST_F(SiliconTest, SleepWithAnEnabledFlagAlreadySetIsANop)
{
    Load({Movlw(IntconBit::INTE | IntconBit::INTF), Movwf(Reg::Intcon), Clrwdt(), Sleep(), Goto(4)},
         ConfigRcWatchdog);
    Steps(4);
    EXPECT_FALSE(emu.IsSleeping());
    EXPECT_EQ(emu.GetPC(), 4);
    EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), StatusBit::TO | StatusBit::PD);
}

TEST_F(SiliconTest, WatchdogResetsTheChipUnlessCleared)
{
    struct Case {
        const char* name;
        uint16_t config;
        uint8_t option;
        long long clockHz;
        bool clears;      // the loop executes CLRWDT
        uint64_t resetAt; // the cycle count at which PC returns to 0, 0 for never
    };
    // Program: OPTION := option (cycles 0-1), INCF 0x20 (2), then a loop of 4 cycles.
    const Case cases[] = {
        {"18 ms at 4 MHz, no prescaler", ConfigRcWatchdog, 0x00, 4000000, false, 18000},
        {"prescaler 1:2 at the watchdog", ConfigRcWatchdog, 0x09, 4000000, false, 36000},
        {"32.768 kHz: 147 cycles", ConfigRcWatchdog, 0x00, 32768, false, 147},
        {"CLRWDT in the loop", ConfigRcWatchdog, 0x00, 4000000, true, 0},
        {"watchdog off in the configuration", ConfigRcNoWatchdog, 0x00, 4000000, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.SetClockHz(c.clockHz);
        Load({Movlw(c.option), Option(), Incf(0x20, ToF), c.clears ? Clrwdt() : Nop(), Nop(),
              Goto(3)},
             c.config);
        const uint64_t limit = 50000;
        bool reset = false;
        while (Cycles() < limit && !reset) {
            emu.Step();
            reset = emu.GetPC() == 0;
        }
        EXPECT_EQ(reset, c.resetAt != 0);
        if (reset) {
            // The reset comes at the first instruction boundary at or past the time-out.
            EXPECT_GE(Cycles(), c.resetAt);
            EXPECT_LT(Cycles(), c.resetAt + 2);
            EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), StatusBit::PD);
            EXPECT_EQ(Reg(0x20), 1); // RAM survives
            EXPECT_EQ(Reg(Reg::Option | Reg::Bank1), OptionAtReset);
        } else if (c.clears) {
            EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), StatusBit::TO | StatusBit::PD);
        }
        emu.SetClockHz(DefaultClockHz);
    }
}

TEST_F(SiliconTest, ResetsSetTheDataSheetValues)
{
    // A state with most bits set: RAM, W, FSR, latches, PCLATH, INTCON, OPTION, TRIS, STATUS.
    const std::vector<uint16_t> program = {
        Movlw(0x77),        Movwf(0x20), Movwf(Reg::Fsr),    Movwf(Reg::Pclath), Movlw(0x79),
        Movwf(Reg::Intcon), Bank1(),     Clrf(0x05),         Clrf(0x06),         Movlw(0x0F),
        Movwf(0x01),        Movlw(0x64), Movwf(Reg::Status), Movlw(0x42)};
    struct Case {
        const char* name;
        void (*reset)(CPicEmu&);
        uint8_t status, w, ram, fsr, intcon;
    };
    const Case cases[] = {
        {"power-on", [](CPicEmu& e) { e.Reset(); }, 0x18, 0, 0, 0, 0},
        {"MCLR while running: /TO /PD kept", [](CPicEmu& e) { e.MclrReset(); }, 0x1C, 0x42, 0x77,
         0x77, IntconBit::RBIF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(program);
        Steps(static_cast<int>(program.size()));
        EXPECT_EQ(Status(), 0x64 | StatusBit::TO | StatusBit::PD); // /TO, /PD not writable
        c.reset(emu);
        EXPECT_EQ(emu.GetPC(), 0);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(emu.GetW(), c.w);
        EXPECT_EQ(Reg(0x20), c.ram);
        EXPECT_EQ(Reg(Reg::Fsr), c.fsr);
        EXPECT_EQ(Reg(Reg::Intcon), c.intcon);
        EXPECT_EQ(Reg(Reg::Pclath), 0);
        EXPECT_EQ(Reg(Reg::Option), OptionAtReset);
        EXPECT_EQ(Reg(Reg::TrisA), TrisAAtReset);
        EXPECT_EQ(Reg(Reg::TrisB), TrisBAtReset);
        EXPECT_EQ(Reg(Reg::EeCon1), 0);
    }
    // MCLR during SLEEP gives /TO = 1, /PD = 0; a write it interrupts sets WRERR.
    Load({Bank1(), Bsf(0x08, 2), Movlw(0x55), Movwf(0x09), Movlw(0xAA), Movwf(0x09), Bsf(0x08, 1),
          Sleep()});
    Steps(8);
    ASSERT_TRUE(emu.IsSleeping());
    emu.MclrReset();
    EXPECT_FALSE(emu.IsSleeping());
    EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), StatusBit::TO);
    EXPECT_EQ(Reg(Reg::EeCon1), EeCon1Bit::WRERR);
}

TEST_F(SiliconTest, EepromWriteTakesFourMillisecondsAndNeedsTheSequence)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> unlock;
        bool writes;
    };
    const std::vector<uint16_t> sequence = {Movlw(0x55), Movwf(0x09), Movlw(0xAA), Movwf(0x09)};
    const Case cases[] = {
        {"55h, AAh, WR", sequence, true},
        {"AAh before 55h", {Movlw(0xAA), Movwf(0x09), Movlw(0x55), Movwf(0x09)}, false},
        {"another EECON2 write between",
         Then(Then({Movlw(0x55), Movwf(0x09)}, {Movlw(0x12), Movwf(0x09)}),
              {Movlw(0xAA), Movwf(0x09)}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EEADR = 03, EEDATA = 5A, WREN, unlock, WR at `start`, then EEDATA = 11 (latched: no
        // effect), loop.
        std::vector<uint16_t> program = {Movlw(0x03), Movwf(0x09), Movlw(0x5A),
                                         Movwf(0x08), Bank1(),     Bsf(0x08, 2)};
        program = Then(program, c.unlock);
        const int start = static_cast<int>(program.size());
        program = Then(program, {Bsf(0x08, 1), Bank0(), Movlw(0x11), Movwf(0x08), Goto(start + 4)});
        emu.ClearEeprom();
        Load(program);
        Steps(start);
        const uint64_t started = Cycles();
        emu.Step();
        EXPECT_EQ((Reg(Reg::EeCon1) & EeCon1Bit::WR) != 0, c.writes);
        while (Cycles() < started + 3998) { // the loop's GOTOs end on even cycles
            emu.Step();
        }
        EXPECT_EQ(Cycles(), started + 3998);
        EXPECT_EQ(emu.GetEepromByte(3), 0);
        emu.Run(10);
        EXPECT_EQ(emu.GetEepromByte(3), c.writes ? 0x5A : 0x00);
        EXPECT_EQ(Reg(Reg::EeCon1) & (EeCon1Bit::WR | EeCon1Bit::EEIF),
                  c.writes ? EeCon1Bit::EEIF : 0);
    }
    // RD reads at once and clears itself; EECON2 reads 0.
    I::Eeprom(emu, 7) = 0x9C;
    Load({Movlw(0x47), Movwf(0x09), Bank1(), Bsf(0x08, 0), Movf(0x08, ToW), Movwf(0x20),
          Movf(0x09, ToW), Bank0(), Movf(0x08, ToW)});
    Steps(6);
    EXPECT_EQ(Reg(0x20), 0x00); // EECON1 with RD cleared
    Steps(3);
    EXPECT_EQ(emu.GetW(), 0x9C);
}

TEST_F(SiliconTest, PortsAreLatchesBehindThePins)
{
    // TRISB = 0F: RB3-0 inputs. The program writes PORTB = AA, the host drives RB0 high.
    Load({Bank1(), Movlw(0x0F), Movwf(0x06), Bank0(), Movlw(0xAA), Movwf(0x06), Bsf(0x06, 7),
          Bank1(), Clrf(0x06), Bank0(), Movf(0x06, ToW)});
    Steps(6);
    EXPECT_EQ(emu.GetPortB(), 0xA0); // inputs keep their level (0), outputs show the latch
    emu.SetPortBBit(1, 0);
    emu.Step(); // BSF PORTB,7 reads the pins: RB0 = 1 goes into the latch
    EXPECT_EQ(I::PortBLatch(emu), 0xA1);
    Steps(3); // TRISB = 0: every pin shows its latch
    EXPECT_EQ(emu.GetPortB(), 0xA1);
    // PORTA has five pins; bits 7-5 read 0.
    Load({Movlw(0xFF), Movwf(0x05), Bank1(), Clrf(0x05), Bank0(), Movf(0x05, ToW)});
    Steps(6);
    EXPECT_EQ(emu.GetW(), 0x1F);
}

TEST_F(SiliconTest, PortBChangeComparesInputsWithTheLastRead)
{
    // RB7-RB4 inputs; the host raises RB6; reading PORTB ends the mismatch, so clearing RBIF
    // sticks only after the read.
    Load({Bank1(), Movlw(0xF0), Movwf(0x06), Bank0(), Movf(0x06, ToW), Goto(5), Nop(),
          Bcf(Reg::Intcon, 0), Movf(0x06, ToW), Bcf(Reg::Intcon, 0), Goto(10)});
    Steps(5);
    emu.SetPortBBit(1, 6);
    emu.Step();
    EXPECT_NE(Reg(Reg::Intcon) & IntconBit::RBIF, 0);
    I::PC(emu) = 7;
    emu.Step(); // BCF RBIF: the mismatch sets it again
    EXPECT_NE(Reg(Reg::Intcon) & IntconBit::RBIF, 0);
    Steps(2); // read PORTB, BCF RBIF
    EXPECT_EQ(Reg(Reg::Intcon) & IntconBit::RBIF, 0);
    emu.SetPortBBit(1, 2); // an output pin's bit: no change interrupt
    emu.Step();
    EXPECT_EQ(Reg(Reg::Intcon) & IntconBit::RBIF, 0);
}

TEST_F(SiliconTest, RunStopsAtBreakpointsAndPortChanges)
{
    Load({Bank1(), Clrf(0x06), Bank0(), Incf(0x06, ToF), Nop(), Goto(3)});
    EXPECT_EQ(emu.Run(1000, 4), 4); // BSF, CLRF, BCF, INCF
    EXPECT_EQ(emu.GetPC(), 4);
    EXPECT_EQ(emu.Run(1000, 4), 4); // passes over the breakpoint it starts on: NOP, GOTO, INCF
    EXPECT_EQ(emu.GetPC(), 4);
    const uint8_t seen = emu.GetPortB();
    const int cycles = emu.Run(1000, CPicEmu::NoBreakpoint, emu.GetPortA(), seen);
    EXPECT_EQ(emu.GetPortB(), static_cast<uint8_t>(seen + 1));
    EXPECT_EQ(emu.GetPC(), 4);
    EXPECT_EQ(cycles, 4); // NOP, GOTO, INCF PORTB
}

// The same cycles in one run, in runs of any length and with the port check, in steps: the
// same chip. The program uses Timer0 interrupts, INDF, the EEPROM, SLEEP with the watchdog.
TEST_F(SiliconTest, AnySplitOfTheCyclesGivesTheSameChip)
{
    const std::map<int, uint16_t> program = {
        {0, Goto(0x10)},
        {4, Incf(0x21, ToF)}, // ISR: count, clear T0IF, return
        {5, Bcf(Reg::Intcon, 2)},
        {6, Retfie()},
        {0x10, Movlw(0x00)}, // Timer0 1:2
        {0x11, Option()},
        {0x12, Movlw(0xA0)}, // GIE | T0IE
        {0x13, Movwf(Reg::Intcon)},
        {0x14, Movlw(0x22)},
        {0x15, Movwf(Reg::Fsr)},
        {0x16, Incf(Reg::Indf, ToF)}, // loop: count through INDF
        {0x17, Movf(0x22, ToW)},
        {0x18, Movwf(0x06)},           // PORTB
        {0x19, Btfsc(Reg::Status, 2)}, // Z from MOVF: 0x22 is 0 once every 256 loops
        {0x1A, Sleep()},               // then the watchdog wakes it
        {0x1B, Addwf(0x23, ToF)},
        {0x1C, Goto(0x16)}};
    struct Run {
        const char* name;
        int chunkMax; // 0: single steps
        bool watchPorts;
    };
    const Run runs[] = {{"one run", 1 << 20, false},
                        {"short runs", 7, false},
                        {"runs with the port check", 5000, true},
                        {"steps", 0, false}};
    constexpr uint64_t total = 60000;
    std::vector<std::string> results;
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        LoadAt(program, ConfigRcWatchdog);
        std::mt19937 random(7);
        bool slept = false;
        while (Cycles() < total) {
            const int left = static_cast<int>(total - Cycles());
            slept = slept || emu.IsSleeping();
            if (r.chunkMax == 0) {
                emu.Step();
            } else {
                const int chunk =
                    std::min(left, std::uniform_int_distribution<int>(1, r.chunkMax)(random));
                if (r.watchPorts) {
                    emu.Run(chunk, CPicEmu::NoBreakpoint, emu.GetPortA(), emu.GetPortB());
                } else {
                    emu.Run(chunk);
                }
            }
        }
        std::string state = std::to_string(Cycles()) + " " + std::to_string(emu.GetPC()) + " " +
                            std::to_string(emu.GetW()) + " " +
                            std::to_string(emu.GetInstructionCount());
        for (int a = 0; a < CPicEmu::RegisterFileSize; ++a) {
            state += " " + std::to_string(Reg(a));
        }
        results.push_back(state);
        EXPECT_GT(Reg(0x21), 10); // interrupts ran
        EXPECT_TRUE(slept || r.chunkMax > 1000);
    }
    for (std::size_t i = 1; i < results.size(); ++i) {
        EXPECT_EQ(results[i], results[0]) << runs[i].name;
    }
}

} // namespace
} // namespace velostra::test
