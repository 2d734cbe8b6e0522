// The program scan for what the simple model leaves out, and the configuration word taken from
// the HEX loader's ID words.
#include "emu_test_support.h"
#include "pic_model_scan.h"

#include <string>
#include <vector>

namespace velostra::test {
namespace {

TEST(ScanSimpleModelGaps, FindsEachFormAndNamesItInOneLine)
{
    struct Case {
        const char* name;
        std::vector<uint16_t> words;
        bool indf, pclath, dc, sleep, clrwdt;
        const char* note;
    };
    const Case cases[] = {
        {"plain program",
         {Movlw(1), Movwf(0x20), Addwf(0x21, ToF), Goto(0)},
         false,
         false,
         false,
         false,
         false,
         ""},
        {"INDF read",
         {Movf(Reg::Indf, ToW)},
         true,
         false,
         false,
         false,
         false,
         "This program uses indirect addressing (INDF), which the simple model leaves out; the "
         "silicon model emulates it."},
        {"INDF bit test", {Btfss(Reg::Indf, 3)}, true, false, false, false, false, nullptr},
        {"MOVWF PCLATH", {Movwf(Reg::Pclath)}, false, true, false, false, false, nullptr},
        {"BSF PCLATH,0", {Bsf(Reg::Pclath, 0)}, false, true, false, false, false, nullptr},
        {"INCF PCLATH,F", {Incf(Reg::Pclath, ToF)}, false, true, false, false, false, nullptr},
        {"PCLATH only read",
         {Movf(Reg::Pclath, ToW), Btfsc(Reg::Pclath, 0), Incf(Reg::Pclath, ToW),
          Movf(Reg::Pclath, ToF)},
         false,
         false,
         false,
         false,
         false,
         ""},
        {"BTFSC STATUS,DC", {Btfsc(Reg::Status, 1)}, false, false, true, false, false, nullptr},
        {"BTFSS STATUS,DC", {Btfss(Reg::Status, 1)}, false, false, true, false, false, nullptr},
        {"BTFSC STATUS,C is not DC",
         {Btfsc(Reg::Status, 0), Bsf(Reg::Status, 1)},
         false,
         false,
         false,
         false,
         false,
         ""},
        {"SLEEP and CLRWDT",
         {Clrwdt(), Sleep()},
         false,
         false,
         false,
         true,
         true,
         "This program uses SLEEP and the watchdog (CLRWDT), which the simple model leaves out; "
         "the silicon model emulates them."},
        {"everything",
         {Movwf(Reg::Indf), Clrf(Reg::Pclath), Btfss(Reg::Status, 1), Sleep(), Clrwdt()},
         true,
         true,
         true,
         true,
         true,
         "This program uses indirect addressing (INDF), PCLATH, the DC flag, SLEEP and the "
         "watchdog (CLRWDT), which the simple model leaves out; the silicon model emulates "
         "them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSimpleModelGaps gaps = ScanSimpleModelGaps(c.words);
        EXPECT_EQ(gaps.UsesIndf, c.indf);
        EXPECT_EQ(gaps.WritesPclath, c.pclath);
        EXPECT_EQ(gaps.TestsDigitCarry, c.dc);
        EXPECT_EQ(gaps.UsesSleep, c.sleep);
        EXPECT_EQ(gaps.UsesClrwdt, c.clrwdt);
        EXPECT_EQ(gaps.Any(), c.indf || c.pclath || c.dc || c.sleep || c.clrwdt);
        if (c.note != nullptr) {
            EXPECT_EQ(gaps.Note, c.note);
        }
        EXPECT_EQ(gaps.Note.find('\n'), std::string::npos);
        // The word texts the HEX loader gives say the same.
        std::vector<std::string> texts;
        char text[8];
        for (const uint16_t word : c.words) {
            std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
            texts.emplace_back(text);
        }
        EXPECT_EQ(ScanSimpleModelGaps(texts).Note, gaps.Note);
    }
    EXPECT_FALSE(ScanSimpleModelGaps(std::vector<std::string>{"00", "0x63", "3FFFF"}).Any());
}

TEST(ConfigWordFromIdWords, TakesTheEighthIdWordOrTheErasedWord)
{
    struct Case {
        const char* name;
        std::vector<std::string> idWords;
        uint16_t config;
    };
    const std::vector<Case> cases = {
        {"no ID records", {}, 0x3FFF},
        {"user IDs only", {"0001", "0002", "0003", "0004"}, 0x3FFF},
        {"configuration word",
         {"3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FF1"},
         0x3FF1},
        {"words past 2007 are not it",
         {"3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "3FFF", "0004", "1234"},
         0x0004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConfigWordFromIdWords(c.idWords), c.config);
    }
}

} // namespace
} // namespace velostra::test
