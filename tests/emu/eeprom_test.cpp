// The data EEPROM: BSF-triggered reads, the 55/AA unlock sequence, writes that complete 30
// counted steps after they start with the EEADR/EEDATA of that moment, and reset behaviour.
#include "emu_test_support.h"

namespace velostra::test {

class EepromTest : public EmuTest {
protected:
    static constexpr int Rp0 = 5;

    // 0: GOTO 0x10; 4: GOTO 4 (the handler spins). At 0x10: `before`, EEADR and EEDATA set,
    // bank 1 selected, WREN set if asked, the given EECON2 sequence, BSF EECON1,WR, then
    // `afterStart` and a NOP loop. Returns the number of steps up to and including the WR step.
    int LoadWrite(uint8_t address, uint8_t data, bool wren, const std::vector<uint8_t>& sequence,
                  const std::vector<uint16_t>& afterStart = {},
                  const std::vector<uint16_t>& before = {})
    {
        std::vector<uint16_t> program = before;
        for (const uint16_t word : {Movlw(address), Movwf(Reg::EeAdr), Movlw(data),
                                    Movwf(Reg::EeData), Bsf(Reg::Status, Rp0)}) {
            program.push_back(word);
        }
        if (wren) {
            program.push_back(Bsf(Reg::EeData, 2)); // EECON1.WREN
        }
        for (const uint8_t value : sequence) {
            program.push_back(Movlw(value));
            program.push_back(Movwf(Reg::EeAdr)); // EECON2 in bank 1
        }
        program.push_back(Bsf(Reg::EeData, 1)); // EECON1.WR
        const int steps = 1 + static_cast<int>(program.size());
        program.insert(program.end(), afterStart.begin(), afterStart.end());
        std::map<int, uint16_t> placed{{0, Goto(ProgramAt)},
                                       {InterruptVector, Goto(InterruptVector)}};
        int at = ProgramAt;
        for (const uint16_t word : program) {
            placed[at++] = word;
        }
        placed[at] = Nop();
        placed[at + 1] = Goto(at);
        LoadAt(placed);
        return steps;
    }

    static constexpr int ProgramAt = 0x10;

    uint8_t Eecon1() { return RegByte(Reg::EeCon1); }
};

TEST_F(EepromTest, BsfRdReadsTheMaskedAddressAtOnce)
{
    Load({Movlw(0x45), Movwf(Reg::EeAdr), Bsf(Reg::Status, 5), Bsf(Reg::EeData, 0),
          Bsf(Reg::EeData, 0)});
    I::Eeprom(emu, 0x05) = 0x77;
    Run(4);
    EXPECT_EQ(RegByte(Reg::EeData), 0x77);
    EXPECT_EQ(Eecon1() & EeCon1Bit::RD, EeCon1Bit::RD) << "RD stays set";
    I::Eeprom(emu, 0x05) = 0x78;
    emu.Step(); // RD already set: BSF reads again
    EXPECT_EQ(RegByte(Reg::EeData), 0x78);
}

TEST_F(EepromTest, OnlyBsfInBank1Reads)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> program;
        uint8_t eedata;
    };
    const Case cases[] = {
        {"BSF EEDATA,0 in bank 0 sets a bit", {Clrf(Reg::EeAdr), Bsf(Reg::EeData, 0)}, 0x01},
        {"MOVWF EECON1 = 01",
         {Clrf(Reg::EeAdr), Bsf(Reg::Status, 5), Movlw(0x01), Movwf(Reg::EeData)},
         0x00},
        {"IORWF EECON1",
         {Clrf(Reg::EeAdr), Bsf(Reg::Status, 5), Movlw(0x01), Iorwf(Reg::EeData, ToF)},
         0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.program);
        I::Eeprom(emu, 0) = 0x5A;
        Run(static_cast<int>(c.program.size()));
        EXPECT_EQ(RegByte(Reg::EeData), c.eedata);
    }
}

TEST_F(EepromTest, WriteCompletesInItsThirtiethCountedStep)
{
    const int start = LoadWrite(0x03, 0x5A, true, {0x55, 0xAA});
    I::Eeprom(emu, 3) = 0x01;
    Run(start);
    EXPECT_EQ(I::EeWriteState(emu), 3);
    Run(28); // 29 counted steps, the WR step included
    EXPECT_EQ(emu.GetEepromByte(3), 0x01);
    EXPECT_EQ(Eecon1() & EeCon1Bit::WR, EeCon1Bit::WR);
    emu.Step();
    EXPECT_EQ(emu.GetEepromByte(3), 0x5A);
    EXPECT_EQ(Eecon1(), EeCon1Bit::WREN | EeCon1Bit::EEIF) << "WR cleared, WREN kept";
    EXPECT_EQ(I::EeWriteState(emu), 0);
    EXPECT_EQ(I::EeWriteCount(emu), 0);
    EXPECT_EQ(RegByte(Reg::Intcon) & IntconBit::INTF, 0) << "no interrupt enabled";
}

TEST_F(EepromTest, WriteTakesEeadrAndEedataAsTheyAreAtCompletion)
{
    // After the start: back to bank 0, EEDATA := 0x11, EEADR := 0x47 (address 7).
    const int start = LoadWrite(
        0x03, 0x5A, true, {0x55, 0xAA},
        {Bcf(Reg::Status, 5), Movlw(0x11), Movwf(Reg::EeData), Movlw(0x47), Movwf(Reg::EeAdr)});
    Run(start + 29);
    EXPECT_EQ(emu.GetEepromByte(3), 0x00);
    EXPECT_EQ(emu.GetEepromByte(7), 0x11);
}

TEST_F(EepromTest, UnlockSequenceCases)
{
    struct Case {
        const char* name;
        bool wren;
        std::vector<uint8_t> sequence;
        int stateAfterWr;
        bool written;
    };
    const Case cases[] = {
        {"55 AA with WREN", true, {0x55, 0xAA}, 3, true},
        {"55, others, AA still unlocks", true, {0x55, 0x12, 0x00, 0xAA}, 3, true},
        {"AA before 55", true, {0xAA, 0x55}, 1, false},
        {"55 55 AA", true, {0x55, 0x55, 0xAA}, 3, true},
        {"AA alone", true, {0xAA}, 0, false},
        {"WREN clear", false, {0x55, 0xAA}, 2, false},
        {"no sequence", true, {}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu.ClearEeprom();
        const int start = LoadWrite(0x10, 0xC3, c.wren, c.sequence);
        Run(start);
        EXPECT_EQ(I::EeWriteState(emu), c.stateAfterWr);
        Run(100);
        EXPECT_EQ(emu.GetEepromByte(0x10), c.written ? 0xC3 : 0x00);
        EXPECT_EQ((Eecon1() & EeCon1Bit::WR) != 0, !c.written) << "WR stays set when nothing runs";
    }
}

TEST_F(EepromTest, WrSetByMovwfNeverWrites)
{
    Load({Movlw(0x3C), Movwf(Reg::EeData), Bsf(Reg::Status, 5), Movlw(0x55), Movwf(Reg::EeAdr),
          Movlw(0xAA), Movwf(Reg::EeAdr), Movlw(0x06), Movwf(Reg::EeData), Goto(9)});
    Run(200);
    EXPECT_EQ(I::EeWriteState(emu), 2);
    EXPECT_EQ(emu.GetEepromByte(0), 0x00);
}

TEST_F(EepromTest, IdleStepsNeverWrite)
{
    Load({Movlw(0x3C), Movwf(Reg::EeData), Goto(2)});
    I::EeWriteCount(emu) = 0;
    Run(200);
    EXPECT_EQ(emu.GetEepromByte(0), 0x00);
    EXPECT_EQ(Eecon1(), 0x00);
}

TEST_F(EepromTest, CompletionInterruptSetsIntfAndTheStepCounts)
{
    const int start = LoadWrite(0x02, 0x99, true, {0x55, 0xAA}, {},
                                {Movlw(IntconBit::GIE | IntconBit::EEIE), Movwf(Reg::Intcon)});
    Run(start + 28);
    EXPECT_EQ(emu.GetEepromByte(2), 0x00);
    const int pc = emu.GetPC();
    const int count = emu.GetInstructionCount();
    emu.Step();
    EXPECT_EQ(emu.GetEepromByte(2), 0x99);
    EXPECT_EQ(emu.GetPC(), InterruptVector);
    EXPECT_EQ(I::StackEntry(emu, I::StackPtr(emu)), pc + 1);
    EXPECT_EQ(RegByte(Reg::Intcon), IntconBit::EEIE | IntconBit::INTF);
    EXPECT_EQ(I::GieLatch(emu), 0);
    EXPECT_EQ(Eecon1() & EeCon1Bit::EEIF, EeCon1Bit::EEIF);
    EXPECT_EQ(emu.GetInstructionCount(), count + 1) << "the completion step still counts";
}

TEST_F(EepromTest, StepsEndingAtAnInterruptDoNotAdvanceTheWrite)
{
    // INTCON = GIE | INTE set directly; a falling RB0 edge interrupts one step of the write.
    const int start = LoadWrite(0x04, 0x66, true, {0x55, 0xAA});
    Run(start);
    RegByte(Reg::Intcon) = IntconBit::GIE | IntconBit::INTE;
    I::GieLatch(emu) = 1;
    I::InteLatch(emu) = 1;
    emu.SetPortBBit(1, 0);
    Run(5);
    emu.SetPortBBit(0, 0);
    emu.Step(); // enters the interrupt: not counted
    ASSERT_EQ(emu.GetPC(), InterruptVector);
    Run(23); // 1 + 5 + 23 = 29 counted steps
    EXPECT_EQ(emu.GetEepromByte(4), 0x00);
    emu.Step();
    EXPECT_EQ(emu.GetEepromByte(4), 0x66);
}

TEST_F(EepromTest, ResetAbandonsAWriteButKeepsItsCount)
{
    const int start = LoadWrite(0x05, 0x42, true, {0x55, 0xAA});
    I::Eeprom(emu, 9) = 0xEE;
    Run(start + 9); // 10 counted steps into the write
    EXPECT_EQ(I::EeWriteCount(emu), 10);
    Load({Nop(), Goto(0)}); // another program: the loader resets
    Run(100);
    EXPECT_EQ(emu.GetEepromByte(5), 0x00) << "abandoned";
    EXPECT_EQ(emu.GetEepromByte(9), 0xEE) << "contents survive the reset";
    EXPECT_EQ(I::EeWriteCount(emu), 10);

    // The next write completes when the kept count reaches 30: 20 counted steps, WR included.
    LoadWrite(0x05, 0x42, true, {0x55, 0xAA});
    Run(start + 18);
    EXPECT_EQ(emu.GetEepromByte(5), 0x00);
    emu.Step();
    EXPECT_EQ(emu.GetEepromByte(5), 0x42);
}

TEST_F(EepromTest, FiftyFiveDuringAWriteAbandonsIt)
{
    const int start = LoadWrite(0x06, 0x24, true, {0x55, 0xAA}, {Movlw(0x55), Movwf(Reg::EeAdr)});
    Run(start + 2);
    EXPECT_EQ(I::EeWriteState(emu), 1);
    Run(100);
    EXPECT_EQ(emu.GetEepromByte(6), 0x00);
    EXPECT_EQ(Eecon1() & EeCon1Bit::WR, EeCon1Bit::WR);
}

TEST_F(EepromTest, ClearEepromZeroesEveryByte)
{
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        I::Eeprom(emu, i) = static_cast<uint8_t>(i + 1);
    }
    emu.ClearEeprom();
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        EXPECT_EQ(emu.GetEepromByte(i), 0) << i;
    }
}

} // namespace velostra::test
