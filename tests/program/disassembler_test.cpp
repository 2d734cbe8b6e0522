// The disassembler: the reference examples, the edges of every group, and texts that are no
// word at all.
#include "disassembler.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* word;
    const char* text;
};

void ExpectTexts(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string("word '") + c->word + "'");
        EXPECT_EQ(Disassemble(c->word), c->text);
    }
}

TEST(Disassemble, ReferenceExamples)
{
    const Case cases[] = {{"0786", "ADDWF 06, F"}, {"0806", "MOVF 06, W"},
                          {"0085", "MOVWF 05"},    {"0103", "CLRW "},
                          {"0186", "CLRF 06"},     {"0008", "RETURN "},
                          {"1683", "BSF 03, 5"},   {"1C0B", "BTFSS 0B, 0"},
                          {"2805", "GOTO 005"},    {"2123", "CALL 123"},
                          {"30FF", "MOVLW FF"},    {"3B12", "---12"},
                          {"3FFF", "ADDLW FF"},    {"4000", "DISASM Error - Unknown Type"}};
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(Disassemble, EdgesOfEachGroup)
{
    const Case cases[] = {
        // Special words: any fourth digit '0' is NOP; the others by their last two digits.
        {"0000", "NOP "},
        {"0010", "NOP "},
        {"0030", "NOP "},
        {"0050", "NOP "},
        {"0070", "NOP "},
        {"0064", "CLRWDT "},
        {"0009", "RETFIE "},
        {"0062", "OPTION "},
        {"0063", "SLEEP "},
        // 0000-007F words that are no instruction (TRIS among them) show the word itself.
        {"0001", "??? 0001"},
        {"0065", "??? 0065"},
        {"0066", "??? 0066"},
        {"0067", "??? 0067"},
        {"007F", "??? 007F"},
        {"0080", "MOVWF 00"},
        {"00FF", "MOVWF 7F"},
        {"017F", "CLRW "},
        {"0180", "CLRF 00"},
        {"0200", "SUBWF 00, W"},
        {"0FFF", "INCFSZ 7F, F"},
        {"1000", "BCF 00, 0"},
        {"13FF", "BCF 7F, 7"},
        {"1B85", "BTFSC 05, 7"},
        {"2000", "CALL 000"},
        {"2700", "CALL 700"},
        {"27FF", "CALL 7FF"},
        {"2F00", "GOTO 700"},
        {"2FFF", "GOTO 7FF"},
        {"3400", "RETLW 00"},
        {"3BFF", "---FF"},
        {"3C01", "SUBLW 01"},
        {"3E80", "ADDLW 80"},
    };
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(Disassemble, TextsThatAreNoWordAreUnknown)
{
    const char* unknown = "DISASM Error - Unknown Type";
    const Case cases[] = {{"5000", unknown}, {"FFFF", unknown}, {"0G00", unknown},
                          {"00a0", unknown}, {"30ff", unknown}, {"3 FF", unknown},
                          {"", unknown},     {"123", unknown},  {"30555", unknown}};
    ExpectTexts(std::begin(cases), std::end(cases));
}

TEST(MnemonicTables, EveryMnemonicEndsInOneBlankExceptTheNonInstruction)
{
    const std::pair<const char*, const std::array<const char*, 16>*> tables[] = {
        {"ByteOpNames", &ByteOpNames},
        {"BitOpNames", &BitOpNames},
        {"JumpOpNames", &JumpOpNames},
        {"LiteralOpNames", &LiteralOpNames}};
    for (const auto& [name, table] : tables) {
        for (std::size_t i = 0; i < table->size(); ++i) {
            SCOPED_TRACE(std::string(name) + "[" + std::to_string(i) + "]");
            const std::string text = (*table)[i];
            if (text.empty() || text == "---") {
                continue;
            }
            EXPECT_EQ(text.back(), ' ');
            EXPECT_NE(text[text.size() - 2], ' ');
        }
    }
    EXPECT_STREQ(ByteOpNames[0], "");
    EXPECT_STREQ(ByteOpNames[1], "");
    EXPECT_STREQ(LiteralOpNames[0xB], "---");
    for (const char* special : SpecialOpNames) {
        EXPECT_EQ(std::string(special).back(), ' ');
    }
}

} // namespace
