// HEX loading: digit values, the hex formatter, line reading, record parsing, the crafted and
// assembled files, and the hand-over to the emulator.
#include "hex_file.h"

#include "disassembler.h"
#include "pic_emu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using velostra::HexDigitValue;
using velostra::HexLoadStatus;
using velostra::HexText;
using Words = std::vector<std::string>;

const std::string CraftedDir = VELOSTRA_TEST_HEX_DIR;
const std::string AssembledDir = VELOSTRA_ASSEMBLED_HEX_DIR;
constexpr const char* EndOfFile = ":00000001FF";

// Words 0-2: MOVLW 55, MOVWF 06, GOTO 000.
constexpr const char* ThreeWordRecord = ":06000000553086000028C7";

std::string WriteTempFile(const std::string& name, const std::string& content)
{
    const std::string path =
        testing::TempDir() + "velostra_" + std::to_string(::getpid()) + "_" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

Words Repeat(const std::string& word, std::size_t count) { return Words(count, word); }

Words Concat(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(HexDigitValue, MapsUpperCaseHexAndRejectsEverythingElse)
{
    struct Case {
        char c;
        int value;
    };
    const Case cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'F', 15}, {'a', -1}, {'f', -1},
                          {'G', -1}, {'/', -1}, {':', -1}, {'@', -1}, {' ', -1}, {'\0', -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("char code ") + std::to_string(int{c.c}));
        EXPECT_EQ(HexDigitValue(c.c), c.value);
    }
}

TEST(HexText, PadsToWidthInUpperCase)
{
    struct Case {
        const char* name;
        int value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        {"byte zero", 0x00, 2, "00"},       {"byte", 0xAB, 2, "AB"},
        {"address padded", 0x1F, 3, "01F"}, {"last program address", 0x3FE, 3, "3FE"},
        {"word", 0x2805, 4, "2805"},        {"erased word", 0x3FFF, 4, "3FFF"},
        {"bit number", 7, 1, "7"},          {"wider value keeps its low digits", 0x123, 2, "23"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexText(c.value, c.digits), c.text);
    }
}

TEST(ReadTextLines, SplitsOnCrLfAndCrLf)
{
    struct Case {
        const char* name;
        std::string content;
        Words lines;
    };
    const Case cases[] = {{"LF", "a\nb\n", {"a", "b"}},
                          {"CR LF", "a\r\nb\r\n", {"a", "b"}},
                          {"CR", "a\rb\r", {"a", "b"}},
                          {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
                          {"no final break", "a\nb", {"a", "b"}},
                          {"blank line at end", "a\n\n", {"a", ""}},
                          {"CR LF blank line at end", "a\r\n\r\n", {"a", ""}},
                          {"empty file", "", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words lines = {"stale"};
        ASSERT_TRUE(velostra::ReadTextLines(WriteTempFile("lines.txt", c.content), lines));
        EXPECT_EQ(lines, c.lines);
    }
    Words lines;
    EXPECT_FALSE(velostra::ReadTextLines(testing::TempDir() + "velostra_missing.hex", lines));
}

TEST(ParseHexLines, RoutesAndStoresRecords)
{
    struct Case {
        const char* name;
        Words lines;
        Words program;
        Words ids;
    };
    const Case cases[] = {
        {"words are high byte first", {ThreeWordRecord, EndOfFile}, {"3055", "0086", "2800"}, {}},
        {"gap is filled with erased words",
         {":080000000100020003000400EE", ":0400200010001100BB", EndOfFile},
         Concat(Concat({"0001", "0002", "0003", "0004"}, Repeat("3FFF", 12)), {"0010", "0011"}),
         {}},
        {"later record replaces the earlier word",
         {ThreeWordRecord, ":02000200080FE5"},
         {"3055", "0F08", "2800"},
         {}},
        {"odd byte count: last byte checked, not loaded", {":0300000055304434"}, {"3055"}, {}},
        {"lone last character is not in the checksum",
         {ThreeWordRecord, ":00000001FF7"},
         {"3055", "0086", "2800"},
         {}},
        {"address record at 0000 is ignored",
         {":020000040000FA", ThreeWordRecord},
         {"3055", "0086", "2800"},
         {}},
        {"first word 0x3FF is ignored", {":0207FE00553074"}, {}, {}},
        {"words past 0x3FE are dropped",
         {":0807F8000100020003000400EF"},
         Concat(Repeat("3FFF", 0x3FC), {"0001", "0002", "0003"}),
         {}},
        {"data for 0x800 is ignored", {":02100000553069"}, {}, {}},
        {"ID words, the type is not looked at",
         {":084000050100020003000400A9"},
         {},
         {"0001", "0002", "0003", "0004"}},
        {"configuration word alone gives eight ID entries",
         {":02400E00F13F80"},
         {},
         Concat(Repeat("3FFF", 7), {"3FF1"})},
        {"ID record runs past 0x2007, every word taken",
         {":04400E00F13F341238"},
         {},
         Concat(Repeat("3FFF", 7), {"3FF1", "1234"})},
        {"EEPROM data is ignored", {":06420000010002000300B2"}, {}, {}},
        {"lines after the end-of-file record are read",
         {EndOfFile, ThreeWordRecord},
         {"3055", "0086", "2800"},
         {}},
        {"non-hex address never reaches a list", {":020a00000000FF"}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words program;
        Words ids;
        EXPECT_TRUE(ParseHexLines(c.lines, program, ids));
        EXPECT_EQ(program, c.program);
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(ParseHexLines, RejectsBadRecordsKeepingWhatWasRead)
{
    struct Case {
        const char* name;
        std::string badLine;
    };
    const Case cases[] = {
        {"no colon", "06000000553086000028C7"},
        {"checksum off", ":06000000553086000028C8"},
        {"checksum counts the odd byte", ":0300000055304478"},
        {"lower-case record", ":06000000553086000028c7"},
        {"lower-case data balancing the checksum", ":020000000a30CF"},
        {"lower-case ID data balancing the checksum", ":024000000a308F"},
        {"data shorter than the byte count", ":04000000553077"},
        {"checksum byte missing", ":02000000FE00"},
        {"too short but checksum fails first", ":01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words program;
        Words ids;
        EXPECT_FALSE(ParseHexLines({":020010000800E6", c.badLine, ThreeWordRecord}, program, ids));
        EXPECT_EQ(program, Concat(Repeat("3FFF", 8), {"0008"})) << "only the first line is read";
    }
}

TEST(ParseHexLines, LineTooShortForItsFieldsThrowsNamingTheLine)
{
    struct Case {
        const char* name;
        std::string line;
    };
    const Case cases[] = {{"empty line", ""},
                          {"lone colon", ":"},
                          {"address cut off", ":0000"},
                          {"type cut off", ":0000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words program;
        Words ids;
        try {
            ParseHexLines({ThreeWordRecord, c.line}, program, ids);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Line 2 of the Hex File is too short");
        }
    }
}

TEST(ReadHexProgram, CraftedFiles)
{
    struct Case {
        const char* file;
        HexLoadStatus status;
        std::string message;
        std::size_t programSize;
        std::size_t checkedIndex;
        const char* checkedWord;
    };
    const Case cases[] = {
        {"bad_checksum.hex", HexLoadStatus::HexError, "Error in Hex File", 1, 0, "0000"},
        {"no_colon.hex", HexLoadStatus::HexError, "Error in Hex File", 3, 2, "2800"},
        {"lower_case.hex", HexLoadStatus::HexError, "Error in Hex File", 0, 0, nullptr},
        {"lower_case_balanced.hex", HexLoadStatus::HexError, "Error in Hex File", 0, 0, nullptr},
        {"short_data.hex", HexLoadStatus::HexError, "Error in Hex File", 0, 0, nullptr},
        {"no_program_words.hex", HexLoadStatus::NoProgramWords, "No program words in Hex File", 0,
         0, nullptr},
        {"odd_byte_count.hex", HexLoadStatus::Ok, "", 1, 0, "3055"},
        {"record_at_3ff.hex", HexLoadStatus::Ok, "", 1, 0, "0000"},
        {"out_of_order.hex", HexLoadStatus::Ok, "", 17, 0x10, "0008"},
        {"out_of_order.hex", HexLoadStatus::Ok, "", 17, 0x0F, "3FFF"},
        {"out_of_order.hex", HexLoadStatus::Ok, "", 17, 0x01, "2800"},
        {"runs_past_end.hex", HexLoadStatus::Ok, "", 0x3FF, 0x3FE, "0003"},
        {"lines_after_eof.hex", HexLoadStatus::Ok, "", 3, 0, "0008"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Words lines;
        Words program = {"stale"};
        Words ids = {"stale"};
        const auto result =
            velostra::ReadHexProgram(CraftedDir + "/" + c.file, lines, program, ids);
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Message, c.message);
        ASSERT_EQ(program.size(), c.programSize);
        if (c.checkedWord != nullptr) {
            EXPECT_EQ(program[c.checkedIndex], c.checkedWord);
        }
    }
}

// A refused text names the line not accepted and why; the file's detail line adds its name.
TEST(ParseHexText, RefusalNamesTheLineAndTheReason)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t line;
        const char* reason;
    };
    const std::string first = std::string(ThreeWordRecord) + "\n";
    const Case cases[] = {
        {"no colon", first + "06000000553086000028C7\n", 2, "no ':' at the start of the line"},
        {"bad checksum", first + ":06000000553086000028C8", 2, "bad checksum"},
        {"lower-case digit spoils the sum", ":06000000553086000028c7", 1,
         "bad hex digit 'c' in column 22"},
        {"lower-case word with a balanced sum", ":020000000a30CF", 1,
         "bad hex digit 'a' in column 11"},
        {"control character", ":06000000553086000028\tC", 1,
         "bad hex digit byte 0x09 in column 22"},
        {"data shorter than the byte count", first + first + ":04000000553077", 3,
         "fewer data bytes than the byte count 04 says"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words lines;
        Words program;
        Words ids;
        const auto result = velostra::ParseHexText(c.text, lines, program, ids);
        EXPECT_EQ(result.Status, HexLoadStatus::HexError);
        EXPECT_EQ(result.Message, "Error in Hex File");
        EXPECT_EQ(result.Line, c.line);
        EXPECT_EQ(result.Reason, c.reason);
        EXPECT_EQ(velostra::HexErrorDetailText("p.hex", result),
                  "p.hex:" + std::to_string(c.line) + ": " + c.reason);
    }

    Words lines;
    Words program;
    Words ids;
    const std::string path = CraftedDir + "/bad_checksum.hex";
    const auto refused = velostra::ReadHexProgram(path, lines, program, ids);
    EXPECT_EQ(velostra::HexErrorDetailText(path, refused), path + ":2: bad checksum");
    const auto accepted =
        velostra::ReadHexProgram(CraftedDir + "/lines_after_eof.hex", lines, program, ids);
    ASSERT_EQ(accepted.Status, HexLoadStatus::Ok);
    EXPECT_EQ(accepted.Line, 0u);
    EXPECT_EQ(velostra::HexErrorDetailText(path, accepted), "");
}

TEST(ReadHexProgram, TooShortLinesThrowAndMissingFilesAreReported)
{
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {{"blank_line_at_end.hex", "Line 3 of the Hex File is too short"},
                          {"lone_colon.hex", "Line 2 of the Hex File is too short"}};
    Words lines;
    Words program;
    Words ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            velostra::ReadHexProgram(CraftedDir + "/" + c.file, lines, program, ids);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }

    const std::string missing = CraftedDir + "/no such file.hex";
    const auto result = velostra::ReadHexProgram(missing, lines, program, ids);
    EXPECT_EQ(result.Status, HexLoadStatus::FileNotFound);
    EXPECT_EQ(result.Message, "File '" + missing + "' not found");
    EXPECT_EQ(velostra::ReadHexProgram(CraftedDir, lines, program, ids).Status,
              HexLoadStatus::FileNotFound)
        << "a folder is no HEX file";
}

// The gpasm image: program with a gap, ID locations, configuration word, EEPROM data.
TEST(ReadHexProgram, AssemblerImageGivesListingAndIds)
{
    Words lines;
    Words program;
    Words ids;
    const auto result =
        velostra::ReadHexProgram(AssembledDir + "/full_image.hex", lines, program, ids);
    ASSERT_EQ(result.Status, HexLoadStatus::Ok) << result.Message;

    std::ifstream golden(CraftedDir + "/full_image.listing");
    Words expected;
    for (std::string row; std::getline(golden, row);) {
        expected.push_back(row);
    }
    Words listing;
    for (std::size_t i = 0; i < program.size(); ++i) {
        listing.push_back(HexText(static_cast<int>(i), 3) + " " + program[i] + " " +
                          Disassemble(program[i]));
    }
    EXPECT_EQ(listing, expected);
    EXPECT_EQ(ids, (Words{"0001", "0002", "0003", "0004", "3FFF", "3FFF", "3FFF", "3FF1"}));
}

TEST(LoadProgramIntoEmu, StoresDecodesAndResets)
{
    const auto emu = std::make_unique<CPicEmu>();
    // MOVLW 55, MOVWF 20, GOTO 000
    velostra::LoadProgramIntoEmu({"3055", "00A0", "2800"}, *emu);
    emu->Step();
    emu->Step();
    EXPECT_EQ(emu->GetW(), 0x55);
    EXPECT_EQ(emu->GetFileRegister(0x20), 0x55);
    EXPECT_EQ(emu->GetPC(), 2);

    // A second load replaces the program and resets: PC 0, W 0, the new word runs.
    velostra::LoadProgramIntoEmu({"30AA"}, *emu);
    EXPECT_EQ(emu->GetPC(), 0);
    EXPECT_EQ(emu->GetW(), 0);
    emu->Step();
    EXPECT_EQ(emu->GetW(), 0xAA);
}

TEST(LoadProgramIntoEmu, RefusesTextsThatAreNotWordsAndStopsAtProgramMemory)
{
    const auto emu = std::make_unique<CPicEmu>();
    for (const char* bad : {"30aa", "305", "30555", "30 5"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(velostra::LoadProgramIntoEmu({"0000", bad}, *emu), std::invalid_argument);
    }
    // More words than program memory holds: the first 1023 are stored, nothing past them.
    Words tooMany = Repeat("0000", CPicEmu::ProgramSize + 5);
    tooMany[CPicEmu::ProgramSize - 1] = "30AA";
    velostra::LoadProgramIntoEmu(tooMany, *emu);
    for (int i = 0; i < CPicEmu::ProgramSize; ++i) {
        emu->Step();
    }
    EXPECT_EQ(emu->GetW(), 0xAA);
}

// Special and oversized files end with the designed messages, quickly and without a hang.
TEST(ReadHexProgram, SpecialAndOversizedFilesAreRefused)
{
    const std::string fifo =
        testing::TempDir() + "velostra_" + std::to_string(::getpid()) + ".fifo";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string oversized = WriteTempFile("oversized.hex", "");
    std::filesystem::resize_file(oversized, velostra::MaxHexFileBytes + 1); // sparse
    const std::string atBound = WriteTempFile("at_bound.hex", "");
    std::filesystem::resize_file(atBound, velostra::MaxHexFileBytes); // zero bytes: no colon

    struct Case {
        const char* name;
        std::string path;
        HexLoadStatus status;
        std::string message;
    };
    const Case cases[] = {
        {"FIFO without a writer", fifo, HexLoadStatus::FileNotFound,
         "File '" + fifo + "' not found"},
        {"device", "/dev/zero", HexLoadStatus::FileNotFound, "File '/dev/zero' not found"},
        {"procfs file that fails to read", "/proc/self/mem", HexLoadStatus::ReadError,
         "File '/proc/self/mem' cannot be read"},
        {"one byte over the bound", oversized, HexLoadStatus::TooLarge,
         "File '" + oversized + "' is too large for a Hex File (over 16 MB)"},
        {"at the bound the file is read", atBound, HexLoadStatus::HexError, "Error in Hex File"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Words lines = {"stale"};
        Words program;
        Words ids;
        const auto result = velostra::ReadHexProgram(c.path, lines, program, ids);
        EXPECT_EQ(result.Status, c.status);
        EXPECT_EQ(result.Message, c.message);
    }
    ::unlink(fifo.c_str());
    std::filesystem::remove(oversized);
    std::filesystem::remove(atBound);
}

// Parsing stops at the first line not accepted: millions of empty lines never become millions
// of strings, and the lines kept end with the failing one.
TEST(ParseHexText, StopsAtTheFirstLineNotAccepted)
{
    Words lines;
    Words program;
    Words ids;
    const std::string newlines(velostra::MaxHexFileBytes, '\n');
    try {
        velostra::ParseHexText(newlines, lines, program, ids);
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Line 1 of the Hex File is too short");
    }
    EXPECT_EQ(lines, Words{""});

    const std::string text = std::string(ThreeWordRecord) + "\r\nno colon\n" + EndOfFile + "\n";
    EXPECT_EQ(velostra::ParseHexText(text, lines, program, ids).Status, HexLoadStatus::HexError);
    EXPECT_EQ(lines, (Words{ThreeWordRecord, "no colon"}));
    EXPECT_EQ(program, (Words{"3055", "0086", "2800"}));

    const std::string good = std::string(ThreeWordRecord) + "\r" + EndOfFile;
    EXPECT_EQ(velostra::ParseHexText(good, lines, program, ids).Status, HexLoadStatus::Ok);
    EXPECT_EQ(lines, (Words{ThreeWordRecord, EndOfFile}));
}

} // namespace
