// Timer0 and its prescaler, and the three interrupt events checked after every instruction:
// Timer0 overflow, an RB0/INT edge and a PORTB change. Events happen in one step or are lost.
#include "emu_test_support.h"

namespace velostra::test {

class TimerInterruptTest : public EmuTest {
protected:
    static constexpr int SetupAt = 0x10;

    // 0: GOTO setup; 4: the handler "BCF INTCON,INTF; RETFIE"; the setup words; then the
    // main loop "L: loopWord; GOTO L". Loads it and returns L; RunSetup then runs the setup.
    int Prepare(const std::vector<uint16_t>& setup, uint16_t loopWord = Nop())
    {
        std::map<int, uint16_t> program{{0, Goto(SetupAt)},
                                        {InterruptVector, Bcf(Reg::Intcon, 1)},
                                        {InterruptVector + 1, Retfie()}};
        int at = SetupAt;
        for (const uint16_t word : setup) {
            program[at++] = word;
        }
        program[at] = loopWord;
        program[at + 1] = Goto(at);
        LoadAt(program);
        SetupSteps = 1 + static_cast<int>(setup.size());
        Loop = at;
        return at;
    }
    void RunSetup()
    {
        Run(SetupSteps);
        EXPECT_EQ(emu.GetPC(), Loop) << "setup ran";
    }
    int Start(const std::vector<uint16_t>& setup, uint16_t loopWord = Nop())
    {
        const int loop = Prepare(setup, loopWord);
        RunSetup();
        return loop;
    }

    // Checks the step just taken entered the interrupt: the flag set, GIE cleared, the
    // continuation pushed, and the step not counted.
    void ExpectEntered(uint8_t flag, int pushed, int countBefore)
    {
        EXPECT_EQ(emu.GetPC(), InterruptVector);
        EXPECT_EQ(RegByte(Reg::Pcl), InterruptVector);
        EXPECT_EQ(RegByte(Reg::Pcl | Reg::Bank1), InterruptVector);
        EXPECT_NE(RegByte(Reg::Intcon) & flag, 0);
        EXPECT_EQ(RegByte(Reg::Intcon) & IntconBit::GIE, 0);
        EXPECT_EQ(RegByte(Reg::Intcon | Reg::Bank1), RegByte(Reg::Intcon));
        EXPECT_EQ(I::GieLatch(emu), 0);
        EXPECT_EQ(I::StackEntry(emu, I::StackPtr(emu)), pushed);
        EXPECT_EQ(emu.GetInstructionCount(), countBefore);
    }

    static std::vector<uint16_t> WriteIntcon(int value)
    {
        return {Movlw(value), Movwf(Reg::Intcon)};
    }
    static std::vector<uint16_t> Concat(std::vector<uint16_t> a, const std::vector<uint16_t>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    int SetupSteps = 0;
    int Loop = 0;
};

TEST_F(TimerInterruptTest, FirstTickWithDivisor256IsThe256thStep)
{
    Load({Bsf(Reg::Status, 5), Movlw(0x07), Movwf(Reg::Tmr0), Bcf(Reg::Status, 5), Goto(4)});
    Run(255);
    EXPECT_EQ(RegByte(Reg::Tmr0), 0);
    emu.Step();
    EXPECT_EQ(RegByte(Reg::Tmr0), 1);
    Run(255);
    EXPECT_EQ(RegByte(Reg::Tmr0), 1);
    emu.Step();
    EXPECT_EQ(RegByte(Reg::Tmr0), 2);
}

TEST_F(TimerInterruptTest, PrescalerDivisorsByOptionBits)
{
    // OPTION is written in step 2; the timer then ticks in every step whose 8-bit prescaler
    // count is a multiple of the divisor. Worked by hand for 510 steps: 1:2 ticks at counts
    // 2, 4, ..., 510; 1:128 at 128, 256 and 384; 1:256 only at 256.
    struct Case {
        const char* name;
        int optionBits;
        int divisor;
        int ticks;
    };
    const Case cases[] = {
        {"PS=000 1:2", 0, 2, 255},   {"PS=001 1:4", 1, 4, 127},   {"PS=010 1:8", 2, 8, 63},
        {"PS=011 1:16", 3, 16, 31},  {"PS=100 1:32", 4, 32, 15},  {"PS=101 1:64", 5, 64, 7},
        {"PS=110 1:128", 6, 128, 3}, {"PS=111 1:256", 7, 256, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load({Movlw(c.optionBits), Option(), Goto(2)});
        Run(510);
        EXPECT_EQ(I::PrescaleRate(emu), c.divisor);
        EXPECT_EQ(RegByte(Reg::Tmr0), c.ticks);
    }
}

TEST_F(TimerInterruptTest, PsaSetTicksEveryStepAndTheCountRunsOn)
{
    Load({Movlw(0x08), Option(), Goto(2)});
    Run(100);
    EXPECT_EQ(RegByte(Reg::Tmr0), 99);
    EXPECT_EQ(I::PrescaleCount(emu), 100);
}

TEST_F(TimerInterruptTest, WritingTmr0OrOptionKeepsThePrescalerCount)
{
    Load({Nop(), Nop(), Nop(), Movlw(0x80), Movwf(Reg::Tmr0), Movlw(0x01), Option()});
    Run(7);
    EXPECT_EQ(I::PrescaleCount(emu), 7);
    EXPECT_EQ(RegByte(Reg::Tmr0), 0x80);
    emu.Step(); // count 8 is a multiple of 4
    EXPECT_EQ(RegByte(Reg::Tmr0), 0x81);
}

TEST_F(TimerInterruptTest, OverflowEntersTheInterruptAfterTheInstruction)
{
    const int loop = Start(Concat({Movlw(0x08), Option()}, WriteIntcon(0xA0)));
    RegByte(Reg::Tmr0) = 0xFF;
    const int count = emu.GetInstructionCount();
    emu.Step(); // the NOP runs, then TMR0 wraps
    EXPECT_EQ(RegByte(Reg::Tmr0), 0);
    ExpectEntered(IntconBit::T0IF, loop + 1, count);
    emu.Step(); // the handler's first instruction is counted
    EXPECT_EQ(emu.GetInstructionCount(), count + 1);
}

TEST_F(TimerInterruptTest, InterruptAfterAJumpPushesItsTarget)
{
    const int loop = Start(Concat({Movlw(0x08), Option()}, WriteIntcon(0xA0)));
    emu.Step();
    RegByte(Reg::Tmr0) = 0xFF;
    const int count = emu.GetInstructionCount();
    emu.Step(); // GOTO loop
    ExpectEntered(IntconBit::T0IF, loop, count);
}

TEST_F(TimerInterruptTest, OverflowWithoutT0ieSetsNoFlag)
{
    const int loop = Start(Concat({Movlw(0x08), Option()}, WriteIntcon(0x80)));
    RegByte(Reg::Tmr0) = 0xFF;
    const int count = emu.GetInstructionCount();
    emu.Step();
    EXPECT_EQ(RegByte(Reg::Tmr0), 0);
    EXPECT_EQ(RegByte(Reg::Intcon), 0x80);
    EXPECT_EQ(emu.GetPC(), loop + 1);
    EXPECT_EQ(emu.GetInstructionCount(), count + 1);
}

TEST_F(TimerInterruptTest, OverflowWhileGieIsClearIsLost)
{
    // T0IE only; the overflow happens in the loop, then GIE is set by the program.
    Load({Movlw(0x08), Option(), Movlw(0x20), Movwf(Reg::Intcon), Nop(), Bsf(Reg::Intcon, 7), Nop(),
          Nop(), Goto(7)});
    Run(4);
    RegByte(Reg::Tmr0) = 0xFF;
    for (int i = 0; i < 10; ++i) {
        emu.Step();
        ASSERT_NE(emu.GetPC(), InterruptVector) << "step " << i;
    }
    EXPECT_EQ(RegByte(Reg::Intcon), 0xA0) << "GIE set, T0IF never set";
    EXPECT_EQ(emu.GetInstructionCount(), 14);
}

TEST_F(TimerInterruptTest, EdgeWhileGieIsClearIsLost)
{
    // INTE only, rising edge; the program sets GIE two steps after the edge.
    Load({Movlw(0x40), Option(), Movlw(0x10), Movwf(Reg::Intcon), Nop(), Bsf(Reg::Intcon, 7), Nop(),
          Goto(6)});
    Run(4);
    emu.SetPortBBit(1, 0);
    for (int i = 0; i < 10; ++i) {
        emu.Step();
        ASSERT_NE(emu.GetPC(), InterruptVector) << "step " << i;
    }
    EXPECT_EQ(RegByte(Reg::Intcon), 0x90);
}

TEST_F(TimerInterruptTest, FlagsAlreadySetNeverCauseAnInterrupt)
{
    // GIE and every enable bit set together with T0IF, INTF and RBIF: nothing happens until
    // an event does.
    Start(WriteIntcon(0xFF));
    Run(20);
    EXPECT_NE(emu.GetPC(), InterruptVector);
    EXPECT_EQ(emu.GetInstructionCount(), 3 + 20);
}

TEST_F(TimerInterruptTest, RisingEdgeOnRb0WithIntedgSet)
{
    const int loop = Prepare(Concat({Movlw(0x40), Option()}, WriteIntcon(0x90)));
    emu.SetPortBBit(1, 0); // RB0 starts high
    RunSetup();
    emu.SetPortBBit(0, 0);
    emu.Step();
    EXPECT_EQ(emu.GetPC(), loop + 1) << "falling edge ignored";
    emu.SetPortBBit(1, 0);
    const int count = emu.GetInstructionCount();
    emu.Step();
    ExpectEntered(IntconBit::INTF, loop, count);
}

TEST_F(TimerInterruptTest, FallingEdgeOnRb0StraightAfterReset)
{
    const int loop = Start(WriteIntcon(0x90)); // OPTION reads 0xFF but the latch says falling
    emu.SetPortBBit(1, 0);
    emu.Step();
    EXPECT_EQ(emu.GetPC(), loop + 1) << "rising edge ignored";
    emu.SetPortBBit(0, 0);
    const int count = emu.GetInstructionCount();
    emu.Step();
    ExpectEntered(IntconBit::INTF, loop, count);
}

TEST_F(TimerInterruptTest, Rb0DrivenAsAnOutputTriggersToo)
{
    const int loop = Start(Concat({Bsf(Reg::Status, 5), Bcf(Reg::PortB, 0), Bcf(Reg::Status, 5),
                                   Movlw(0x40), Option()},
                                  WriteIntcon(0x90)),
                           Bsf(Reg::PortB, 0));
    EXPECT_EQ(emu.GetTrisB(), 0xFE);
    const int count = emu.GetInstructionCount();
    emu.Step(); // the program raises RB0 itself
    ExpectEntered(IntconBit::INTF, loop + 1, count);
}

TEST_F(TimerInterruptTest, PortBChangeOnInputPins)
{
    const int loop =
        Start(Concat({Bsf(Reg::Status, 5), Movlw(0x81), Movwf(Reg::PortB), Bcf(Reg::Status, 5)},
                     WriteIntcon(0x88)));
    emu.SetPortBBit(1, 1); // an output pin: no interrupt
    emu.Step();
    EXPECT_EQ(emu.GetPC(), loop + 1);
    emu.Step(); // the previous byte holds the output bit; masked by TRISB it is no change
    EXPECT_EQ(emu.GetPC(), loop);
    emu.SetPortBBit(1, 0); // RB0 counts as well as RB4-RB7
    const int count = emu.GetInstructionCount();
    emu.Step();
    ExpectEntered(IntconBit::RBIF, loop + 1, count);
    EXPECT_EQ(RegByte(Reg::Intcon) & IntconBit::INTF, 0);
}

TEST_F(TimerInterruptTest, Rb0EdgeTakesPriorityOverPortBChange)
{
    // TRISB = 0x01, INTCON = GIE | INTE | RBIE, INT on the falling edge (reset latch).
    const std::vector<uint16_t> setup =
        Concat({Bsf(Reg::Status, 5), Movlw(0x01), Movwf(Reg::PortB), Bcf(Reg::Status, 5)},
               WriteIntcon(0x98));
    struct Case {
        const char* name;
        int rb0Before;
        int rb0After;
        uint8_t flag;
    };
    const Case cases[] = {{"falling: edge and change, INT wins", 1, 0, IntconBit::INTF},
                          {"rising: only a change", 0, 1, IntconBit::RBIF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int loop = Prepare(setup);
        emu.SetPortBBit(c.rb0Before, 0);
        RunSetup();
        emu.SetPortBBit(c.rb0After, 0);
        const int count = emu.GetInstructionCount();
        emu.Step();
        ExpectEntered(c.flag, loop + 1, count);
        EXPECT_EQ(RegByte(Reg::Intcon) & (IntconBit::INTF | IntconBit::RBIF), c.flag);
    }
}

TEST_F(TimerInterruptTest, RetfieSeesAnEventInItsOwnStep)
{
    const int loop = Start(Concat({Movlw(0x40), Option()}, WriteIntcon(0x90)));
    emu.SetPortBBit(1, 0);
    emu.Step(); // rising edge: enter
    ASSERT_EQ(emu.GetPC(), InterruptVector);
    emu.SetPortBBit(0, 0);
    emu.Step(); // BCF INTCON,INTF, counted: RB0 low is now the previous level
    emu.SetPortBBit(1, 0);
    const int count = emu.GetInstructionCount();
    emu.Step(); // RETFIE pops, sets GIE, and the new edge enters again at once
    ExpectEntered(IntconBit::INTF, loop + 1, count);
    EXPECT_EQ(I::StackPtr(emu), 0) << "popped once, pushed once";
}

} // namespace velostra::test
