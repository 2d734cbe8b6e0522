// Where PC goes: PCL writes, calls and returns on the 8-entry ring stack, and the bounds of
// program memory (programs that jump or run past their end).
#include "emu_test_support.h"

namespace velostra::test {

class ControlFlowTest : public EmuTest {};

TEST_F(ControlFlowTest, PclWritesKeepTheHighBitsThenAdvance)
{
    struct Case {
        const char* name;
        int at;
        uint16_t word;
        uint8_t w;
        int next;
    };
    const Case cases[] = {
        {"MOVWF PCL", 0x010, Movwf(Reg::Pcl), 0x20, 0x021},
        {"ADDWF PCL,F", 0x010, Addwf(Reg::Pcl, ToF), 0x03, 0x014},
        {"ADDWF PCL,F wraps in its page", 0x1FE, Addwf(Reg::Pcl, ToF), 0x03, 0x102},
        {"MOVWF PCL in page 3", 0x3F0, Movwf(Reg::Pcl), 0x05, 0x306},
        {"CLRF PCL", 0x210, Clrf(Reg::Pcl), 0x00, 0x201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadAt({{0, Goto(c.at)}, {c.at, c.word}});
        emu.Step();
        I::W(emu) = c.w;
        emu.Step();
        EXPECT_EQ(emu.GetPC(), c.next);
        EXPECT_EQ(RegByte(Reg::Pcl), c.next & 0xFF);
        EXPECT_EQ(RegByte(Reg::Pcl | Reg::Bank1), c.next & 0xFF);
    }
}

TEST_F(ControlFlowTest, PclReadsTheInstructionsOwnAddress)
{
    LoadAt({{0, Goto(0x123)}, {0x123, Movf(Reg::Pcl, ToW)}});
    Run(2);
    EXPECT_EQ(emu.GetW(), 0x23);
}

TEST_F(ControlFlowTest, CallPushesTheNextAddressAndReturnsComeBack)
{
    LoadAt({{0, Goto(0x010)},
            {0x005, Retlw(0x41)},
            {0x006, Return()},
            {0x010, Call(0x005)},
            {0x011, Call(0x006)}});
    Run(2);
    EXPECT_EQ(emu.GetPC(), 0x005);
    EXPECT_EQ(RegByte(Reg::Pcl), 0x05);
    EXPECT_EQ(I::StackPtr(emu), 0);
    EXPECT_EQ(I::StackEntry(emu, 0), 0x011);
    emu.Step();
    EXPECT_EQ(emu.GetPC(), 0x011);
    EXPECT_EQ(emu.GetW(), 0x41);
    EXPECT_EQ(I::StackPtr(emu), 7);
    Run(2);
    EXPECT_EQ(emu.GetPC(), 0x012);
    EXPECT_EQ(RegByte(Reg::Pcl | Reg::Bank1), 0x12);
}

TEST_F(ControlFlowTest, NinthNestedCallOverwritesTheOldestEntry)
{
    // 0x10 calls 0x20, which calls 0x30, ... 0x90 calls 0xA0: nine nested calls, each
    // returning to a RETURN right after its CALL.
    std::map<int, uint16_t> program{{0, Goto(0x10)}, {0xA0, Return()}};
    for (int level = 1; level <= 9; ++level) {
        program[level * 0x10] = Call((level + 1) * 0x10);
        program[level * 0x10 + 1] = Return();
    }
    LoadAt(program);
    Run(10);
    ASSERT_EQ(emu.GetPC(), 0xA0);
    const int expectedReturns[] = {0x91, 0x81, 0x71, 0x61, 0x51, 0x41, 0x31, 0x21, 0x91};
    for (const int expected : expectedReturns) {
        emu.Step();
        EXPECT_EQ(emu.GetPC(), expected);
    }
}

TEST_F(ControlFlowTest, ReturnStraightAfterResetTakesEntry7)
{
    Load({Return()});
    I::StackEntry(emu, 7) = 0x055;
    emu.Step();
    EXPECT_EQ(emu.GetPC(), 0x055);
    EXPECT_EQ(I::StackPtr(emu), 6);
}

TEST_F(ControlFlowTest, ProgramRunningOffItsEndExecutesErasedWords)
{
    Load({Movlw(0x05), Nop()});
    Run(3); // the third word was never loaded: ADDLW FF
    EXPECT_EQ(emu.GetW(), 0x04);
    EXPECT_NE(Status() & StatusBit::C, 0);
    EXPECT_EQ(emu.GetPC(), 3);
}

TEST_F(ControlFlowTest, ProgramCounterStaysInThirteenBits)
{
    // GOTO 0x7FF leaves program memory; every step there runs ADDLW FF until the counter
    // wraps from 0x1FFF to 0 and the GOTO runs again.
    Load({Goto(0x7FF)});
    int maxPc = 0;
    int gotoRuns = 0;
    for (int i = 0; i < 3 * 0x2000; ++i) {
        emu.Step();
        maxPc = std::max(maxPc, emu.GetPC());
        ASSERT_GE(emu.GetPC(), 0);
        gotoRuns += emu.GetPC() == 0x7FF ? 1 : 0;
    }
    EXPECT_EQ(maxPc, 0x1FFF);
    EXPECT_GE(gotoRuns, 3);
    EXPECT_EQ(emu.GetFileRegister(Reg::Pcl), emu.GetPC() & 0xFF);
}

TEST_F(ControlFlowTest, ArbitraryProgramCounterNeverLeavesTheTables)
{
    Load({Nop()});
    for (const int pc : {0x3FE, 0x3FF, 0x400, 0x1FFF, 0x7FFFFFFF, -1}) {
        SCOPED_TRACE(pc);
        I::PC(emu) = pc;
        I::W(emu) = 0x10;
        emu.Step();
        EXPECT_EQ(emu.GetW(), 0x0F) << "erased word executed";
        EXPECT_GE(emu.GetPC(), 0);
        EXPECT_LE(emu.GetPC(), 0x1FFF);
    }
}

} // namespace velostra::test
