// Word classification: every 14-bit word against the instruction table written as word
// ranges, the operand fields, malformed texts, and how DecodeProgram fills the tables.
#include "emu_test_support.h"
#include "pic_decode.h"

#include <cstring>
#include <string>

namespace velostra::test {
namespace {

// The instruction set as ranges of words, the datasheet's view; independent of the
// digit-by-digit classification under test.
struct KindRange {
    int First;
    int Last;
    int Kind;
};
constexpr KindRange KindRanges[] = {
    {0x0700, 0x07FF, ADDWF},  {0x0500, 0x05FF, ANDWF}, {0x0180, 0x01FF, CLRF},
    {0x0100, 0x017F, CLRW},   {0x0900, 0x09FF, COMF},  {0x0300, 0x03FF, DECF},
    {0x0B00, 0x0BFF, DECFSZ}, {0x0A00, 0x0AFF, INCF},  {0x0F00, 0x0FFF, INCFSZ},
    {0x0400, 0x04FF, IORWF},  {0x0800, 0x08FF, MOVF},  {0x0080, 0x00FF, MOVWF},
    {0x0000, 0x0000, NOP},    {0x0010, 0x0010, NOP},   {0x0020, 0x0020, NOP},
    {0x0030, 0x0030, NOP},    {0x0040, 0x0040, NOP},   {0x0050, 0x0050, NOP},
    {0x0060, 0x0060, NOP},    {0x0070, 0x0070, NOP},   {0x0D00, 0x0DFF, RLF},
    {0x0C00, 0x0CFF, RRF},    {0x0200, 0x02FF, SUBWF}, {0x0E00, 0x0EFF, SWAPF},
    {0x0600, 0x06FF, XORWF},  {0x1000, 0x13FF, BCF},   {0x1400, 0x17FF, BSF},
    {0x1800, 0x1BFF, BTFSC},  {0x1C00, 0x1FFF, BTFSS}, {0x3E00, 0x3FFF, ADDLW},
    {0x3900, 0x39FF, ANDLW},  {0x2000, 0x27FF, CALL},  {0x0064, 0x0064, CLRWDT},
    {0x2800, 0x2FFF, GOTO},   {0x3800, 0x38FF, IORLW}, {0x3000, 0x33FF, MOVLW},
    {0x0009, 0x0009, RETFIE}, {0x3400, 0x37FF, RETLW}, {0x0008, 0x0008, RETURN},
    {0x0063, 0x0063, SLEEP},  {0x3C00, 0x3DFF, SUBLW}, {0x3A00, 0x3AFF, XORLW},
    {0x0062, 0x0062, OPTION},
};

int ReferenceKind(int word)
{
    int found = NotAnInstruction;
    for (const auto& range : KindRanges) {
        if (word >= range.First && word <= range.Last) {
            EXPECT_EQ(found, NotAnInstruction) << "two rows cover " << word;
            found = range.Kind;
        }
    }
    return found;
}

std::string WordText(int word)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(word));
    return text;
}

// The operands each kind carries, from the instruction formats.
DecodedWord ReferenceDecode(int word)
{
    const int kind = ReferenceKind(word);
    switch (kind) {
    case CLRF:
    case MOVWF:
        return {kind, word & 0x7F, 0};
    case BCF:
    case BSF:
    case BTFSC:
    case BTFSS:
        return {kind, word & 0x7F, (word >> 7) & 7};
    case CALL:
    case GOTO:
        return {kind, word & 0x7FF, 0};
    case ADDLW:
    case ANDLW:
    case IORLW:
    case MOVLW:
    case RETLW:
    case SUBLW:
    case XORLW:
        return {kind, word & 0xFF, 0};
    case CLRW:
    case NOP:
    case CLRWDT:
    case RETFIE:
    case RETURN:
    case SLEEP:
    case OPTION:
    case NotAnInstruction:
        return {kind, 0, 0};
    default: // byte-oriented with a destination
        return {kind, word & 0x7F, (word >> 7) & 1};
    }
}

} // namespace

TEST(DecodeWordText, EveryWordMatchesTheInstructionTable)
{
    int mismatches = 0;
    for (int word = 0x0000; word <= 0xFFFF; ++word) {
        const DecodedWord expected = ReferenceDecode(word);
        const DecodedWord got = DecodeWordText(WordText(word).c_str());
        if (got.Kind != expected.Kind || got.Arg1 != expected.Arg1 || got.Arg2 != expected.Arg2) {
            if (++mismatches <= 10) {
                ADD_FAILURE() << WordText(word) << ": kind " << got.Kind << " (" << got.Arg1 << ", "
                              << got.Arg2 << "), expected " << expected.Kind << " ("
                              << expected.Arg1 << ", " << expected.Arg2 << ")";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DecodeWordText, NamedWords)
{
    struct Case {
        const char* text;
        int kind;
        int arg1;
    };
    const Case cases[] = {
        {"2405", CALL, 0x405},         {"2C05", GOTO, 0x405},
        {"0062", OPTION, 0},           {"0010", NOP, 0},
        {"0180", CLRF, 0x00},          {"017F", CLRW, 0},
        {"3FFF", ADDLW, 0xFF},         {"0065", NotAnInstruction, 0},
        {"0066", NotAnInstruction, 0}, {"0067", NotAnInstruction, 0},
        {"0001", NotAnInstruction, 0}, {"3B42", NotAnInstruction, 0},
        {"4000", NotAnInstruction, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const DecodedWord d = DecodeWordText(c.text);
        EXPECT_EQ(d.Kind, c.kind);
        EXPECT_EQ(d.Arg1, c.arg1);
    }
}

TEST(DecodeWordText, TextThatIsNotFourUpperCaseDigitsIsNotAnInstruction)
{
    const char* const texts[] = {"", "3", "3FF", "3fff", "G000", " 3FF", "30-1"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeWordText(text).Kind, NotAnInstruction);
    }
    EXPECT_EQ(DecodeWordText(nullptr).Kind, NotAnInstruction);
    // Only the first four characters count.
    EXPECT_EQ(DecodeWordText("28051").Kind, GOTO);
}

TEST(KindMnemonic, NamesKindsAndNothingElse)
{
    EXPECT_STREQ(KindMnemonic(ADDWF), "ADDWF");
    EXPECT_STREQ(KindMnemonic(BTFSS), "BTFSS");
    EXPECT_STREQ(KindMnemonic(CLRWDT), "CLRWDT");
    EXPECT_STREQ(KindMnemonic(OPTION), "OPTION");
    EXPECT_STREQ(KindMnemonic(NotAnInstruction), "");
    EXPECT_STREQ(KindMnemonic(-1), "");
    EXPECT_STREQ(KindMnemonic(1000), "");
}

class DecodeProgramTest : public EmuTest {};

TEST_F(DecodeProgramTest, OperandsAKindDoesNotUseKeepTheirTableValues)
{
    LoadAt({{0, Bsf(0x20, 3)}, {1, Addwf(0x20, ToF)}});
    // Reload other kinds over the same slots: CLRF has no d, NOP no operand at all.
    emu.SetProgramWord("0185", 0); // CLRF 05
    emu.SetProgramWord("0000", 1); // NOP
    emu.DecodeProgram(2);
    EXPECT_EQ(I::Kind(emu, 0), CLRF);
    EXPECT_EQ(I::Arg1(emu, 0), 0x05);
    EXPECT_EQ(I::Arg2(emu, 0), 3);
    EXPECT_EQ(I::Kind(emu, 1), NOP);
    EXPECT_EQ(I::Arg1(emu, 1), 0x20);
    EXPECT_EQ(I::Arg2(emu, 1), 1);
}

TEST_F(DecodeProgramTest, SlotsAtOrPastTheCountRunAsTheErasedWord)
{
    Load({Movlw(1), Movlw(2), Movlw(3), Movlw(4)});
    Load({Movlw(5)}); // a shorter program: slots 1-3 still hold old texts
    EXPECT_STREQ(I::Text(emu, 1), "3002");
    for (int slot = 1; slot < CPicEmu::ProgramSize; ++slot) {
        ASSERT_EQ(I::Kind(emu, slot), ADDLW) << slot;
        ASSERT_EQ(I::Arg1(emu, slot), 0xFF) << slot;
    }
    Run(2);
    EXPECT_EQ(emu.GetW(), 0x04); // 5 + FF
    EXPECT_EQ(emu.GetPC(), 2);
}

TEST_F(DecodeProgramTest, CountOutsideProgramMemoryIsClamped)
{
    for (int address = 0; address < CPicEmu::ProgramSize; ++address) {
        emu.SetProgramWord("3007", address);
    }
    emu.DecodeProgram(5000);
    EXPECT_EQ(I::Kind(emu, CPicEmu::ProgramSize - 1), MOVLW);
    emu.DecodeProgram(-3);
    EXPECT_EQ(I::Kind(emu, 0), ADDLW);
}

TEST_F(DecodeProgramTest, SetProgramWordStoresFourCharactersAndIgnoresBadAddresses)
{
    emu.SetProgramWord("2805", 0);
    emu.SetProgramWord("28051234", 1);
    emu.SetProgramWord("28", 2);
    emu.SetProgramWord("1234", -1);
    emu.SetProgramWord("1234", CPicEmu::ProgramSize);
    emu.SetProgramWord(nullptr, 3);
    EXPECT_STREQ(I::Text(emu, 0), "2805");
    EXPECT_STREQ(I::Text(emu, 1), "2805");
    EXPECT_STREQ(I::Text(emu, 2), "28");
    EXPECT_STREQ(I::Text(emu, 3), "");
}

} // namespace velostra::test
