// One instruction per case: W, register 0x20 and STATUS before and after, and where PC goes.
// STATUS is compared whole, so a flag that must stay (DC, TO, PD, an untouched Z) is checked.
#include "emu_test_support.h"

namespace velostra::test {
namespace {

constexpr int F = 0x20;
constexpr uint8_t Base = StatusBit::TO | StatusBit::PD; // 0x18
constexpr uint8_t C = StatusBit::C;
constexpr uint8_t Z = StatusBit::Z;
constexpr uint8_t DC = StatusBit::DC;

struct StepCase {
    const char* name;
    uint16_t word;
    uint8_t w, v, status; // before
    uint8_t wAfter, vAfter, statusAfter;
    int pcAfter;
};

// clang-format off
    const StepCase Cases[] = {
        // name                         word            W     v   STATUS        W'    v'   STATUS'        PC
        {"ADDWF 80+80 to F, DC kept",   Addwf(F, ToF),  0x80, 0x80, Base | DC,  0x80, 0x00, Base | DC | C | Z, 1},
        {"ADDWF 01+02 to W",            Addwf(F, ToW),  0x02, 0x01, Base | C | Z, 0x03, 0x01, Base,       1},
        {"ANDWF to W",                  Andwf(F, ToW),  0x0F, 0x3C, Base,       0x0C, 0x3C, Base,          1},
        {"ANDWF to F, zero",            Andwf(F, ToF),  0xF0, 0x0F, Base,       0xF0, 0x00, Base | Z,      1},
        {"CLRF",                        Clrf(F),        0x12, 0x55, Base | C,   0x12, 0x00, Base | C | Z,  1},
        {"CLRW",                        Clrw(),         0x55, 0x33, Base,       0x00, 0x33, Base | Z,      1},
        {"COMF FF to F",                Comf(F, ToF),   0x00, 0xFF, Base,       0x00, 0x00, Base | Z,      1},
        {"COMF 0F to W",                Comf(F, ToW),   0x00, 0x0F, Base | Z,   0xF0, 0x0F, Base,          1},
        {"DECF 01 to F, no skip",       Decf(F, ToF),   0x00, 0x01, Base,       0x00, 0x00, Base | Z,      1},
        {"DECF 00 to W wraps",          Decf(F, ToW),   0x00, 0x00, Base | Z,   0xFF, 0x00, Base,          1},
        {"DECFSZ 01 skips, no flags",   Decfsz(F, ToF), 0x00, 0x01, Base,       0x00, 0x00, Base,          2},
        {"DECFSZ 02 no skip",           Decfsz(F, ToF), 0x00, 0x02, Base | Z,   0x00, 0x01, Base | Z,      1},
        {"DECFSZ 01 to W skips",        Decfsz(F, ToW), 0x07, 0x01, Base,       0x00, 0x01, Base,          2},
        {"INCF FF to F, no skip",       Incf(F, ToF),   0x00, 0xFF, Base,       0x00, 0x00, Base | Z,      1},
        {"INCF 41 to W",                Incf(F, ToW),   0x00, 0x41, Base | Z,   0x42, 0x41, Base,          1},
        {"INCFSZ FF skips, no flags",   Incfsz(F, ToF), 0x00, 0xFF, Base,       0x00, 0x00, Base,          2},
        {"INCFSZ 05 no skip",           Incfsz(F, ToF), 0x00, 0x05, Base,       0x00, 0x06, Base,          1},
        {"IORWF to W",                  Iorwf(F, ToW),  0x05, 0x50, Base | Z,   0x55, 0x50, Base,          1},
        {"IORWF zero to F",             Iorwf(F, ToF),  0x00, 0x00, Base,       0x00, 0x00, Base | Z,      1},
        {"MOVF f,F zero: Z only",       Movf(F, ToF),   0x33, 0x00, Base,       0x33, 0x00, Base | Z,      1},
        {"MOVF f,W",                    Movf(F, ToW),   0x00, 0x42, Base | Z,   0x42, 0x42, Base,          1},
        {"MOVWF",                       Movwf(F),       0x99, 0x00, Base,       0x99, 0x99, Base,          1},
        {"NOP",                         Nop(),          0x01, 0x02, Base | C,   0x01, 0x02, Base | C,      1},
        {"NOP form 0070",               0x0070,         0x01, 0x02, Base,       0x01, 0x02, Base,          1},
        {"CLRWDT changes no flag",      Clrwdt(),       0x01, 0x02, 0x00,       0x01, 0x02, 0x00,          1},
        {"SLEEP changes no flag",       Sleep(),        0x01, 0x02, 0x00,       0x01, 0x02, 0x00,          1},
        {"RLF C=1 v=80, Z kept",        Rlf(F, ToF),    0x00, 0x80, Base | C | Z, 0x00, 0x01, Base | C | Z, 1},
        {"RLF C=0 v=41 to W",           Rlf(F, ToW),    0x00, 0x41, Base,       0x82, 0x41, Base,          1},
        {"RRF C=0 v=01, Z kept",        Rrf(F, ToF),    0x00, 0x01, Base,       0x00, 0x00, Base | C,      1},
        {"RRF C=1 v=02",                Rrf(F, ToF),    0x00, 0x02, Base | C,   0x00, 0x81, Base,          1},
        {"SUBWF 03-05 to W borrows",    Subwf(F, ToW),  0x05, 0x03, Base | C,   0xFE, 0x03, Base,          1},
        {"SUBWF 05-05 to F",            Subwf(F, ToF),  0x05, 0x05, Base,       0x05, 0x00, Base | C | Z,  1},
        {"SUBWF 05-03 to F",            Subwf(F, ToF),  0x03, 0x05, Base,       0x03, 0x02, Base | C,      1},
        {"SWAPF to F, no flags",        Swapf(F, ToF),  0x00, 0xA5, Base,       0x00, 0x5A, Base,          1},
        {"SWAPF to W",                  Swapf(F, ToW),  0x00, 0x1F, Base,       0xF1, 0x1F, Base,          1},
        {"XORWF equal to F",            Xorwf(F, ToF),  0xFF, 0xFF, Base,       0xFF, 0x00, Base | Z,      1},
        {"XORWF to W",                  Xorwf(F, ToW),  0x0F, 0xF0, Base | Z,   0xFF, 0xF0, Base,          1},
        {"BCF 7",                       Bcf(F, 7),      0x00, 0xFF, Base,       0x00, 0x7F, Base,          1},
        {"BSF 0",                       Bsf(F, 0),      0x00, 0x00, Base,       0x00, 0x01, Base,          1},
        {"BTFSC clear skips",           Btfsc(F, 3),    0x00, 0xF7, Base,       0x00, 0xF7, Base,          2},
        {"BTFSC set runs on",           Btfsc(F, 3),    0x00, 0x08, Base,       0x00, 0x08, Base,          1},
        {"BTFSS set skips",             Btfss(F, 3),    0x00, 0x08, Base,       0x00, 0x08, Base,          2},
        {"BTFSS clear runs on",         Btfss(F, 3),    0x00, 0xF7, Base,       0x00, 0xF7, Base,          1},
        {"ADDLW 01 to FF",              Addlw(0x01),    0xFF, 0x00, Base,       0x00, 0x00, Base | C | Z,  1},
        {"ADDLW 10 to 20",              Addlw(0x10),    0x20, 0x00, Base | C | Z, 0x30, 0x00, Base,       1},
        {"ANDLW zero",                  Andlw(0x0F),    0xF0, 0x00, Base,       0x00, 0x00, Base | Z,      1},
        {"IORLW",                       Iorlw(0x0F),    0xF0, 0x00, Base | Z,   0xFF, 0x00, Base,          1},
        {"XORLW equal",                 Xorlw(0x5A),    0x5A, 0x00, Base,       0x00, 0x00, Base | Z,      1},
        {"MOVLW, no flags",             Movlw(0x41),    0x00, 0x00, Base | Z,   0x41, 0x00, Base | Z,      1},
        {"SUBLW 05-05",                 Sublw(0x05),    0x05, 0x00, Base,       0x00, 0x00, Base | C | Z,  1},
        {"SUBLW 05-06 borrows",         Sublw(0x05),    0x06, 0x00, Base | C | Z, 0xFF, 0x00, Base,       1},
        {"GOTO",                        Goto(0x123),    0x00, 0x00, Base,       0x00, 0x00, Base,          0x123},
        {"TRIS 0066 is a no-op",        0x0066,         0x01, 0x02, Base,       0x01, 0x02, Base,          1},
        {"0001 is a no-op",             0x0001,         0x01, 0x02, Base,       0x01, 0x02, Base,          1},
        {"3B42 is a no-op",             0x3B42,         0x01, 0x02, Base,       0x01, 0x02, Base,          1},
    };
// clang-format on

} // namespace

class InstructionTest : public EmuTest {};

TEST_F(InstructionTest, OneStepPerKind)
{
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.name);
        Load({c.word, Nop(), Nop()});
        I::W(emu) = c.w;
        RegByte(F) = c.v;
        SetStatus(c.status);
        emu.Step();
        EXPECT_EQ(emu.GetW(), c.wAfter);
        EXPECT_EQ(RegByte(F), c.vAfter);
        EXPECT_EQ(Status(), c.statusAfter);
        EXPECT_EQ(RegByte(Reg::Status | Reg::Bank1), c.statusAfter) << "bank-1 STATUS copy";
        EXPECT_EQ(emu.GetPC(), c.pcAfter);
        EXPECT_EQ(RegByte(Reg::Pcl), c.pcAfter & 0xFF);
        EXPECT_EQ(RegByte(Reg::Pcl | Reg::Bank1), c.pcAfter & 0xFF);
    }
}

TEST_F(InstructionTest, FlagUpdateAfterAStoreIntoStatusWins)
{
    Load({Clrf(Reg::Status), Movlw(0x02), Addwf(Reg::Status, ToF)});
    emu.Step(); // CLRF STATUS stores 0, then sets Z
    EXPECT_EQ(Status(), Z);
    Run(2); // 04 + 02 = 06 is stored (Z set in it), then the Z update clears it
    EXPECT_EQ(Status(), DC);
    EXPECT_EQ(RegByte(Reg::Status | Reg::Bank1), Status());
}

TEST_F(InstructionTest, OptionInstructionLatchesLikeARegisterWrite)
{
    Load({Movlw(0x07), Option(), Movlw(0x48), Option()});
    I::PsaLatch(emu) = 1;
    I::IntedgLatch(emu) = 1;
    Run(2);
    EXPECT_EQ(RegByte(Reg::Option), 0x07);
    EXPECT_EQ(I::PrescaleRate(emu), 256);
    EXPECT_EQ(I::PsaLatch(emu), 0);
    EXPECT_EQ(I::IntedgLatch(emu), 0);
    Run(2);
    EXPECT_EQ(RegByte(Reg::Option), 0x48);
    EXPECT_EQ(I::PrescaleRate(emu), 2);
    EXPECT_EQ(I::PsaLatch(emu), 1);
    EXPECT_EQ(I::IntedgLatch(emu), 1);
}

TEST_F(InstructionTest, GotoAndCallIgnorePclath)
{
    LoadAt({{0, Movlw(0x1F)}, {1, Movwf(Reg::Pclath)}, {2, Goto(0x123)}, {0x123, Call(0x045)}});
    Run(3);
    EXPECT_EQ(emu.GetPC(), 0x123);
    emu.Step();
    EXPECT_EQ(emu.GetPC(), 0x045);
    EXPECT_EQ(RegByte(Reg::Pcl), 0x45);
}

TEST_F(InstructionTest, GotoIntoTheUpperPagesIsTakenUnchanged)
{
    Load({Goto(0x7FF)});
    emu.Step();
    EXPECT_EQ(emu.GetPC(), 0x7FF);
}

} // namespace velostra::test
