// The register file as the program sees it: reset and power-on values, bank redirection,
// double storage, unimplemented addresses, the ports and the raw accessors.
#include "emu_test_support.h"

namespace velostra::test {

class RegistersTest : public EmuTest {
protected:
    void SelectBank1() { SetStatus(static_cast<uint8_t>(Status() | StatusBit::RP0)); }
};

TEST_F(RegistersTest, ResetSetsItsTableAndKeepsTheRest)
{
    Load({Nop()});
    for (int i = 0; i < CPicEmu::RegisterFileSize; ++i) {
        RegByte(i) = 0xA5;
    }
    I::W(emu) = 0x12;
    I::PC(emu) = 0x100;
    I::StackPtr(emu) = 2;
    I::StackEntry(emu, 3) = 0x77;
    I::PrescaleCount(emu) = 9;
    I::PrescaleRate(emu) = 4;
    I::PsaLatch(emu) = 1;
    I::IntedgLatch(emu) = 1;
    I::GieLatch(emu) = I::EeieLatch(emu) = I::T0ieLatch(emu) = 1;
    I::InteLatch(emu) = I::RbieLatch(emu) = 1;
    I::EeWriteState(emu) = 3;
    I::EeWriteCount(emu) = 12;
    I::InstructionCount(emu) = 500;
    I::Eeprom(emu, 7) = 0x42;

    emu.Reset();

    struct Expected {
        int index;
        uint8_t value;
    };
    const Expected values[] = {
        {0x01, 0x00}, {0x02, 0x00}, {0x82, 0x00}, {0x03, 0x1F}, {0x83, 0x1F}, {0x05, 0x00},
        {0x06, 0x00}, {0x08, 0x00}, {0x09, 0x00}, {0x0A, 0x00}, {0x8A, 0x00}, {0x0B, 0x00},
        {0x8B, 0x00}, {0x81, 0xFF}, {0x85, 0x1F}, {0x86, 0xFF}, {0x88, 0x00}, {0x04, 0xA5},
        {0x84, 0xA5}, {0x89, 0xA5}, // FSR and EECON2 are kept
        {0x0C, 0x00}, {0x4F, 0x00}, {0x8C, 0x00}, {0xCF, 0x00},
    };
    for (const auto& v : values) {
        EXPECT_EQ(emu.GetFileRegister(v.index), v.value) << "register " << std::hex << v.index;
    }
    EXPECT_EQ(emu.GetW(), 0);
    EXPECT_EQ(emu.GetPC(), 0);
    EXPECT_EQ(emu.GetInstructionCount(), 0);
    EXPECT_EQ(emu.GetTrisA(), 0x1F);
    EXPECT_EQ(emu.GetTrisB(), 0xFF);
    EXPECT_EQ(I::StackPtr(emu), 7);
    EXPECT_EQ(I::StackEntry(emu, 3), 0x77);
    EXPECT_EQ(I::PrescaleCount(emu), 0);
    EXPECT_EQ(I::PrescaleRate(emu), 256);
    EXPECT_EQ(I::PsaLatch(emu), 1);
    EXPECT_EQ(I::IntedgLatch(emu), 0);
    EXPECT_EQ(I::GieLatch(emu) + I::EeieLatch(emu) + I::T0ieLatch(emu) + I::InteLatch(emu) +
                  I::RbieLatch(emu),
              0);
    EXPECT_EQ(I::EeWriteState(emu), 0);
    EXPECT_EQ(I::EeWriteCount(emu), 12);
    EXPECT_EQ(emu.GetEepromByte(7), 0x42);
}

TEST_F(RegistersTest, NewEmulatorStartsZeroedAndRunsErasedWords)
{
    EXPECT_EQ(emu.GetFileRegister(Reg::Fsr), 0);
    EXPECT_EQ(emu.GetFileRegister(Reg::EeCon2), 0);
    EXPECT_EQ(emu.GetFileRegister(0x50), 0);
    EXPECT_EQ(emu.GetFileRegister(0xFE), 0);
    EXPECT_EQ(emu.GetFileRegister(Reg::Status), 0x1F);
    EXPECT_EQ(I::PsaLatch(emu), 0);
    EXPECT_EQ(I::EeWriteCount(emu), 0);
    for (int i = 0; i < CPicEmu::StackDepth; ++i) {
        EXPECT_EQ(I::StackEntry(emu, i), 0);
    }
    for (int i = 0; i < CPicEmu::EepromSize; ++i) {
        ASSERT_EQ(emu.GetEepromByte(i), 0);
    }
    emu.Step(); // no program loaded: ADDLW FF
    EXPECT_EQ(emu.GetW(), 0xFF);
    EXPECT_EQ(emu.GetPC(), 1);
    EXPECT_EQ(emu.GetInstructionCount(), 1);
}

TEST_F(RegistersTest, Rp0RedirectsOnlyTheFiveBankedAddresses)
{
    struct Case {
        const char* name;
        int f;
        int bank0;
        int bank1;
    };
    const Case cases[] = {
        {"TMR0/OPTION", 0x01, 0x01, 0x81},  {"PORTA/TRISA", 0x05, 0x05, 0x85},
        {"PORTB/TRISB", 0x06, 0x06, 0x86},  {"EEDATA/EECON1", 0x08, 0x08, 0x88},
        {"EEADR/EECON2", 0x09, 0x09, 0x89}, {"general 20", 0x20, 0x20, 0x20},
        {"general 4F", 0x4F, 0x4F, 0x4F},   {"PCLATH", 0x0A, 0x0A, 0x0A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool rp0 : {false, true}) {
            SCOPED_TRACE(rp0 ? "RP0 = 1" : "RP0 = 0");
            Load({Movlw(0x34), Movwf(c.f), Clrw(), Movf(c.f, ToW)}); // 0x34: PSA clear
            if (rp0) {
                SelectBank1();
            }
            const int target = rp0 ? c.bank1 : c.bank0;
            const int other = rp0 ? c.bank0 : c.bank1;
            const uint8_t otherBefore = RegByte(other);
            Run(2);
            EXPECT_EQ(RegByte(target), 0x34);
            if (other != target) {
                EXPECT_EQ(RegByte(other), otherBefore);
            }
            Run(2);
            EXPECT_EQ(emu.GetW(), 0x34) << "read back through the same bank";
        }
    }
}

TEST_F(RegistersTest, SharedRegistersAreStoredTwiceAndReadFromBank0)
{
    Load({Movlw(0x5A), Movwf(Reg::Fsr), Movwf(Reg::Pclath), Movwf(Reg::Intcon), Clrw(),
          Movf(Reg::Intcon, ToW)});
    SelectBank1();
    Run(4);
    for (const int f : {Reg::Fsr, Reg::Pclath, Reg::Intcon}) {
        EXPECT_EQ(RegByte(f), 0x5A) << f;
        EXPECT_EQ(RegByte(f | Reg::Bank1), 0x5A) << f;
    }
    RegByte(Reg::Intcon | Reg::Bank1) = 0x00; // only the bank-0 copy is read
    Run(2);
    EXPECT_EQ(emu.GetW(), 0x5A);
}

TEST_F(RegistersTest, Bank1GeneralPurposeAreaIsUnreachable)
{
    Load({Movlw(0x77), Movwf(0x20), Movwf(0x4F)});
    SelectBank1();
    Run(3);
    EXPECT_EQ(emu.GetFileRegister(0x20), 0x77);
    EXPECT_EQ(emu.GetFileRegister(0xA0), 0x00);
    EXPECT_EQ(emu.GetFileRegister(0xCF), 0x00);
}

TEST_F(RegistersTest, UnimplementedAddressesReadZeroAndIgnoreWrites)
{
    struct Case {
        const char* name;
        int f;
    };
    const Case cases[] = {{"INDF", 0x00}, {"07", 0x07}, {"50", 0x50}, {"7F", 0x7F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool rp0 : {false, true}) {
            Load({Movf(c.f, ToW), Movlw(0xEE), Movwf(c.f)});
            if (rp0) {
                SelectBank1();
            }
            RegByte(Reg::Fsr) = 0x20;
            RegByte(0x20) = 0x99;
            RegByte(c.f) = 0x55; // storage bytes the CPU never uses
            const bool hasBank1Byte = (c.f | Reg::Bank1) < CPicEmu::RegisterFileSize;
            if (hasBank1Byte) {
                RegByte(c.f | Reg::Bank1) = 0x66;
            }
            I::W(emu) = 0x11;
            emu.Step();
            EXPECT_EQ(emu.GetW(), 0x00);
            EXPECT_NE(Status() & StatusBit::Z, 0);
            Run(2);
            EXPECT_EQ(RegByte(c.f), 0x55);
            if (hasBank1Byte) {
                EXPECT_EQ(RegByte(c.f | Reg::Bank1), 0x66);
            }
            EXPECT_EQ(RegByte(0x20), 0x99) << "no indirect write";
        }
    }
}

TEST_F(RegistersTest, PortWritesStoreAllEightBits)
{
    Load({Movlw(0xFF), Movwf(Reg::PortA), Movwf(Reg::PortB)});
    Run(3);
    EXPECT_EQ(emu.GetPortA(), 0xFF);
    EXPECT_EQ(emu.GetPortB(), 0xFF);
}

TEST_F(RegistersTest, StatusWriteClearsTimeOutAndPowerDownForGood)
{
    Load({Clrw(), Movwf(Reg::Status), Nop(), Sleep(), Clrwdt()});
    Run(5);
    EXPECT_EQ(Status() & (StatusBit::TO | StatusBit::PD), 0);
    EXPECT_EQ(RegByte(Reg::Status | Reg::Bank1), Status());
}

TEST_F(RegistersTest, PinSettersTakeOnlyOneAsSetAndIgnoreBadBits)
{
    struct Case {
        const char* name;
        int value;
        int bit;
        uint8_t before;
        uint8_t after;
    };
    const Case cases[] = {
        {"1 sets", 1, 3, 0x00, 0x08},        {"0 clears", 0, 3, 0xFF, 0xF7},
        {"2 clears", 2, 3, 0xFF, 0xF7},      {"-1 clears", -1, 7, 0xFF, 0x7F},
        {"bit 8 ignored", 1, 8, 0x00, 0x00}, {"bit -1 ignored", 0, -1, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegByte(Reg::PortA) = c.before;
        RegByte(Reg::PortB) = c.before;
        emu.SetPortABit(c.value, c.bit);
        emu.SetPortBBit(c.value, c.bit);
        EXPECT_EQ(emu.GetPortA(), c.after);
        EXPECT_EQ(emu.GetPortB(), c.after);
    }
}

TEST_F(RegistersTest, RawAccessorsOutsideTheirRangeReadZero)
{
    RegByte(0xFE) = 0x12;
    EXPECT_EQ(emu.GetFileRegister(0xFE), 0x12);
    EXPECT_EQ(emu.GetFileRegister(0xFF), 0);
    EXPECT_EQ(emu.GetFileRegister(-1), 0);
    I::Eeprom(emu, 63) = 0x34;
    EXPECT_EQ(emu.GetEepromByte(63), 0x34);
    EXPECT_EQ(emu.GetEepromByte(64), 0);
    EXPECT_EQ(emu.GetEepromByte(-1), 0);
}

} // namespace velostra::test
