// gpsim's 14-bit instruction self-test (tests/emu/asm/instruction_selftest.asm, assembled by
// gpasm at build time) loaded from its HEX file: the silicon model passes every check, the
// simple model fails at the first one that needs DC.
#include "emu_test_support.h"
#include "hex_file.h"
#include "pic_model_scan.h"

#include <string>
#include <vector>

namespace velostra::test {
namespace {

constexpr int DoneAddress = 0x300;
constexpr int FailedAddress = 0x380;
constexpr int Temp1Register = 0x0D; // counts the passes: one in bank 0, one in bank 1
constexpr int ResultRegister = 0x0F;
constexpr uint8_t Passed = 0x0D;
constexpr int StepLimit = 5000; // the whole test takes about 600 instructions

struct TSelfTest {
    std::vector<std::string> Words;
    std::vector<std::string> IdWords;
};

TSelfTest LoadSelfTest(CPicEmu& emu, TChipModel model)
{
    TSelfTest test;
    std::vector<std::string> lines;
    const HexLoadResult result =
        ReadHexProgram(VELOSTRA_EMU_ASSEMBLED_HEX_DIR "/instruction_selftest.hex", lines,
                       test.Words, test.IdWords);
    EXPECT_EQ(result.Status, HexLoadStatus::Ok) << result.Message;
    emu.SetModel(model);
    emu.SetConfigWord(ConfigWordFromIdWords(test.IdWords));
    LoadProgramIntoEmu(test.Words, emu);
    return test;
}

TEST(InstructionSelfTest, SiliconModelPassesEveryCheck)
{
    CPicEmu emu;
    LoadSelfTest(emu, TChipModel::Silicon);
    // __config _CP_OFF & _WDT_OFF & _PWRTE_ON & _XT_OSC, read from the HEX file.
    EXPECT_EQ(emu.GetConfigWord(), 0x3FF1);
    int steps = 0;
    while (emu.GetPC() != DoneAddress && emu.GetPC() != FailedAddress && steps < StepLimit) {
        emu.Step();
        ++steps;
    }
    ASSERT_EQ(emu.GetPC(), DoneAddress) << "stopped after " << steps << " steps";
    emu.Run(10);
    EXPECT_EQ(emu.GetFileRegister(ResultRegister), Passed);
    EXPECT_EQ(emu.GetFileRegister(Temp1Register), 0xFE);
    // One instruction per step, and the two-cycle ones counted twice.
    EXPECT_GT(emu.GetCycleCount(), static_cast<uint64_t>(emu.GetInstructionCount()));
}

TEST(InstructionSelfTest, SimpleModelFailsAtTheFirstDigitCarryCheck)
{
    CPicEmu emu;
    const TSelfTest test = LoadSelfTest(emu, TChipModel::Simple);
    int checkSite = -1;
    int steps = 0;
    while (emu.GetPC() != FailedAddress && emu.GetPC() != DoneAddress && steps < StepLimit) {
        checkSite = emu.GetPC();
        emu.Step();
        ++steps;
    }
    ASSERT_EQ(emu.GetPC(), FailedAddress);
    // The failing check: MOVLW 8, MOVWF temp, ADDWF temp,W, then C and Z pass and
    // BTFSS STATUS,DC (skpdc) finds DC clear, so its GOTO failed runs.
    ASSERT_GE(checkSite, 8);
    const auto word = [&](int address) { return test.Words.at(static_cast<std::size_t>(address)); };
    EXPECT_EQ(word(checkSite), "2B80");     // GOTO failed
    EXPECT_EQ(word(checkSite - 1), "1C83"); // BTFSS STATUS,1
    EXPECT_EQ(word(checkSite - 6), "070C"); // ADDWF temp,W
    EXPECT_EQ(word(checkSite - 8), "3008"); // MOVLW 8
    EXPECT_EQ(emu.GetW(), 0x10);
}

} // namespace
} // namespace velostra::test
