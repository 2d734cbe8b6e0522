// .cod files: the fixture gpasm built (cod_main.asm with its include, macro, cblock, equ, org
// gap, unused routine and data line), lookups by address, line and name, the match against the
// HEX file, damaged files, source path resolution, and every .cod of the build against gpvc.
#include "cod_file.h"

#include "hex_file.h"
#include "pic_emu.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using velostra::CodSymbolKind;
using velostra::TCodFile;
using velostra::TSourceLine;

const std::string AsmDir = VELOSTRA_COD_ASM_DIR;
const std::string CodDir = VELOSTRA_ASSEMBLED_COD_DIR;
const std::string FixtureCod = CodDir + "/cod_main.cod";
const std::string FixtureHex = CodDir + "/cod_main.hex";

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The 1-based number of the first line of `file` (in the fixture folder) containing `text`.
int LineOf(const std::string& file, const std::string& text)
{
    std::ifstream in(AsmDir + "/" + file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.find(text) != std::string::npos) {
            return number;
        }
    }
    ADD_FAILURE() << "no line with '" << text << "' in " << file;
    return -1;
}

int FileIndex(const TCodFile& cod, const std::string& name)
{
    for (std::size_t i = 0; i < cod.SourceFiles.size(); ++i) {
        if (cod.SourceFiles[i] == name) {
            return static_cast<int>(i);
        }
    }
    ADD_FAILURE() << name << " is not among the .cod's source files";
    return -1;
}

const TCodFile& Fixture()
{
    static const TCodFile cod = [] {
        const auto result = velostra::ReadCodFileAt(FixtureCod);
        EXPECT_TRUE(result.Ok) << result.Error;
        return result.Cod;
    }();
    return cod;
}

struct Place {
    const char* File; // "main" or "inc"
    const char* Text; // a text unique to the line
};

TSourceLine LineAt(const TCodFile& cod, const Place& place)
{
    const std::string file = std::string(place.File) == "main" ? "cod_main.asm" : "cod_include.inc";
    return {FileIndex(cod, file), LineOf(file, place.Text)};
}

TEST(CodFile, ReadsTheFixtureNamesAndImage)
{
    const auto& cod = Fixture();
    EXPECT_EQ(cod.ProcessorName, "16f84");
    EXPECT_EQ(cod.CompilerName, "gpasm");
    EXPECT_EQ(cod.SourceFiles, (std::vector<std::string>{"cod_main.asm", "cod_include.inc"}));

    // The image is the HEX file's program, with the org gap 0x004-0x00F empty.
    std::vector<std::string> hexLines, words, ids;
    ASSERT_EQ(velostra::ReadHexProgram(FixtureHex, hexLines, words, ids).Status,
              velostra::HexLoadStatus::Ok);
    ASSERT_EQ(cod.CodeImage.size(), words.size());
    for (std::size_t address = 0; address < words.size(); ++address) {
        SCOPED_TRACE("address " + std::to_string(address));
        const bool gap = address >= 4 && address < 0x10;
        EXPECT_EQ(cod.CodeImage[address], gap ? -1 : std::stoi(words[address], nullptr, 16));
    }
}

TEST(CodFile, ClassifiesSymbolsByTheirCodType)
{
    struct Case {
        const char* name;
        CodSymbolKind kind;
        int value;
    };
    const Case cases[] = {
        {"start", CodSymbolKind::Label, 0x10},       {"loop", CodSymbolKind::Label, 0x11},
        {"clear_pair", CodSymbolKind::Label, 0x01}, // defined in the include file
        {"unused", CodSymbolKind::Label, 0x19},      {"table", CodSymbolKind::Label, 0x1C},
        {"counter", CodSymbolKind::Variable, 0x0C}, // cblock
        {"pair", CodSymbolKind::Variable, 0x0D},     {"flags", CodSymbolKind::Variable, 0x0F},
        {"LIMIT", CodSymbolKind::Constant, 10}, // equ
        {"PORTB", CodSymbolKind::Constant, 6},  // equ naming a register: still a constant
        {"step", CodSymbolKind::Constant, 2},   // set, its last value
        {"__VECTOR_INT", CodSymbolKind::Constant, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto symbol = velostra::FindSymbol(Fixture(), c.name);
        ASSERT_TRUE(symbol.has_value());
        EXPECT_EQ(symbol->Kind, c.kind);
        EXPECT_EQ(symbol->Value, c.value);
    }
    // Names are case-sensitive like gpasm's; macros and unknown names are no symbols.
    for (const char* missing : {"Start", "START", "limit", "bump", "", "start "}) {
        SCOPED_TRACE(missing);
        EXPECT_FALSE(velostra::FindSymbol(Fixture(), missing).has_value());
    }
}

TEST(CodFile, LabelAtAnAddressIsALabelOnly)
{
    struct Case {
        int address;
        const char* label;
    };
    // 0x0C is counter's register and 10 is LIMIT: neither is a label.
    const Case cases[] = {{0x00, ""},     {0x01, "clear_pair"}, {0x10, "start"}, {0x11, "loop"},
                          {0x18, "done"}, {0x0C, ""},           {10, ""},        {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(velostra::LabelAt(Fixture(), c.address), c.label);
    }
}

TEST(CodFile, SourceLineOfEachAddress)
{
    struct Case {
        int address;
        Place place;
    };
    const Case cases[] = {
        {0x00, {"main", "goto    start"}},
        {0x01, {"inc", "clrf    pair"}}, // the first word of the include's routine
        {0x02, {"inc", "clrf    pair + 1"}},
        {0x10, {"main", "start:"}},
        {0x11, {"inc", "incf    reg, f"}}, // macro words belong to the macro's body
        {0x12, {"inc", "bcf     0x03, 2"}},
        {0x19, {"main", "unused:"}},
        {0x1C, {"main", "table:"}}, // all three words of the data line
        {0x1D, {"main", "table:"}},
        {0x1E, {"main", "table:"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto expected = LineAt(Fixture(), c.place);
        const auto found = velostra::SourceLineAt(Fixture(), c.address);
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, expected);
    }
    for (int address : {0x04, 0x0F, 0x1F, 0x3FF, -1, 1 << 20}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(velostra::SourceLineAt(Fixture(), address).has_value());
    }
}

TEST(CodFile, AddressOfALineOrTheNextCodeAfterIt)
{
    struct Case {
        const char* name;
        Place place;
        int address; // -1: none
    };
    const Case cases[] = {
        {"instruction", {"main", "start:  clrf"}, 0x10},
        {"first comment line", {"main", "Source-level debugging fixture"}, 0x00},
        {"equ before any code", {"main", "LIMIT   equ"}, 0x00},
        {"macro call takes its expansion", {"main", "loop:   bump"}, 0x11},
        {"#include takes the include's first word", {"main", "#include"}, 0x01},
        {"org takes the word it moves to", {"main", "org     0x10"}, 0x10},
        {"label-only line in the include", {"inc", "clear_pair:"}, 0x01},
        {"macro body line", {"inc", "incf    reg, f"}, 0x11},
        {"macro header line", {"inc", "bump    macro"}, 0x01},
        {"data line", {"main", "table:"}, 0x1C},
        {"end after the last word", {"main", "no code after this"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = LineAt(Fixture(), c.place);
        const auto address = velostra::AddressOfLine(Fixture(), line.File, line.Line);
        EXPECT_EQ(address.value_or(-1), c.address);
    }
    // The blank line after the macro call made nothing: the movf after it.
    const int main = FileIndex(Fixture(), "cod_main.asm");
    const int blank = LineOf("cod_main.asm", "loop:   bump") + 1;
    EXPECT_EQ(velostra::AddressOfLine(Fixture(), main, blank).value_or(-1), 0x13);
    EXPECT_FALSE(velostra::AddressOfLine(Fixture(), main, 10000).has_value());
    EXPECT_FALSE(velostra::AddressOfLine(Fixture(), 2, 1).has_value());
    EXPECT_FALSE(velostra::AddressOfLine(Fixture(), -1, 1).has_value());
}

TEST(CodFile, CodeLinesCoverEveryWordOnce)
{
    const auto& cod = Fixture();
    std::set<int> covered;
    std::map<std::pair<int, int>, std::vector<int>> byLine;
    for (int file = 0; file < static_cast<int>(cod.SourceFiles.size()); ++file) {
        int previous = 0;
        for (const auto& line : velostra::CodeLinesOfFile(cod, file)) {
            EXPECT_GT(line.Line, previous) << "lines ascend";
            previous = line.Line;
            EXPECT_FALSE(line.Addresses.empty());
            for (const int address : line.Addresses) {
                EXPECT_TRUE(covered.insert(address).second) << "address " << address;
            }
            byLine[{file, line.Line}] = line.Addresses;
        }
    }
    std::set<int> code;
    for (int address = 0; address < static_cast<int>(cod.CodeImage.size()); ++address) {
        if (cod.CodeImage[static_cast<std::size_t>(address)] >= 0) {
            code.insert(address);
        }
    }
    EXPECT_EQ(covered, code);

    struct Case {
        Place place;
        std::vector<int> addresses; // empty: the line is not a code line
    };
    const Case cases[] = {
        {{"main", "unused:"}, {0x19}}, // never called, still a line to cover
        {{"main", "movwf   flags"}, {0x1A}},
        {{"main", "table:"}, {0x1C, 0x1D, 0x1E}},
        {{"inc", "incf    reg, f"}, {0x11}},
        {{"main", "loop:   bump"}, {}}, // the macro's words are its body's
        {{"main", "org     0x10"}, {}},
        {{"inc", "clear_pair:"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place.Text);
        const auto line = LineAt(cod, c.place);
        const auto found = byLine.find({line.File, line.Line});
        EXPECT_EQ(found == byLine.end() ? std::vector<int>{} : found->second, c.addresses);
    }
    EXPECT_TRUE(velostra::CodeLinesOfFile(cod, 7).empty());
}

TEST(CodFile, CodeImageMatchesOnlyItsOwnProgram)
{
    std::vector<std::string> hexLines, words, ids;
    ASSERT_EQ(velostra::ReadHexProgram(FixtureHex, hexLines, words, ids).Status,
              velostra::HexLoadStatus::Ok);
    std::vector<std::string> otherWords;
    ASSERT_EQ(velostra::ReadHexProgram(VELOSTRA_ASSEMBLED_HEX_DIR "/port_copy.hex", hexLines,
                                       otherWords, ids)
                  .Status,
              velostra::HexLoadStatus::Ok);

    using Words = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<Words(Words)> change;
        bool matches;
    };
    const Case cases[] = {
        {"the HEX built with it", [](Words w) { return w; }, true},
        {"erased words after the end",
         [](Words w) {
             w.resize(0x100, "3FFF");
             return w;
         },
         true},
        {"a full program memory of erased words after it",
         [](Words w) {
             w.resize(CPicEmu::ProgramSize, "3FFF");
             return w;
         },
         true},
        {"one word changed",
         [](Words w) {
             w[0x13] = "080D";
             return w;
         },
         false},
        {"a word in the org gap",
         [](Words w) {
             w[0x05] = "0000";
             return w;
         },
         false},
        {"a word after the end",
         [](Words w) {
             w.resize(0x30, "3FFF");
             w[0x2F] = "0008";
             return w;
         },
         false},
        {"a code word erased",
         [](Words w) {
             w[0x1A] = "3FFF";
             return w;
         },
         false},
        {"the last words cut off",
         [](Words w) {
             w.resize(0x1C);
             return w;
         },
         false},
        {"lower-case digits",
         [](Words w) {
             w[0] = "281a";
             return w;
         },
         false},
        {"a short word",
         [](Words w) {
             w[0] = "810";
             return w;
         },
         false},
        {"another program (a stale .cod)", [&otherWords](Words) { return otherWords; }, false},
        {"no program", [](Words) { return Words{}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::CodeImageMatches(Fixture(), c.change(words)), c.matches);
    }
}

// Little-endian 16-bit field of the fixture's bytes.
int Get16(const std::string& bytes, std::size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]) |
           (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

void Put16(std::string& bytes, std::size_t offset, int value)
{
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>((value >> 8) & 0xFF);
}

TEST(CodFile, DamagedFilesNameTheirFault)
{
    const std::string good = ReadBytes(FixtureCod);
    ASSERT_EQ(good.size() % 512, 0u);
    const std::size_t blocks = good.size() / 512;
    // Where the fixture keeps its tables, from its own directory.
    const std::size_t nameBlock = static_cast<std::size_t>(Get16(good, 430));
    const std::size_t lineBlock = static_cast<std::size_t>(Get16(good, 434));
    const std::size_t romBlock = static_cast<std::size_t>(Get16(good, 443));
    const std::size_t symbolBlock = static_cast<std::size_t>(Get16(good, 462));
    ASSERT_EQ(symbolBlock, blocks - 1) << "the symbol table is the fixture's last block";
    const std::string lastBlock = std::to_string(blocks - 1);
    const std::string blockCount = std::to_string(blocks);

    using Bytes = std::string;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        std::string error;
    };
    const Case cases[] = {
        {"zero-length file", [](Bytes& b) { b.clear(); }, "empty, not a COD file"},
        {"less than a block", [](Bytes& b) { b.resize(100); }, "shorter than one block"},
        {"a HEX file",
         [](Bytes& b) {
             b = ReadBytes(FixtureHex);
             b.resize(1024, '\n');
         },
         "not a COD file"},
        {"no compiler name", [](Bytes& b) { b[350] = 0; }, "not a COD file"},
        {"processor name too long", [](Bytes& b) { b[453] = 9; }, "not a COD file"},
        {"unprintable processor name", [](Bytes& b) { b[454] = '\x01'; }, "not a COD file"},
        {"last block cut short", [](Bytes& b) { b.pop_back(); }, "truncated at block " + lastBlock},
        {"last block missing", [](Bytes& b) { b.resize(b.size() - 512); },
         "truncated at block " + lastBlock + ": symbol table blocks " + lastBlock + "-" +
             lastBlock + " lie past the end"},
        {"huge line table block numbers",
         [](Bytes& b) {
             Put16(b, 434, 0xFFFF);
             Put16(b, 436, 0xFFFF);
         },
         "truncated at block " + blockCount + ": line table blocks 65535-65535"},
        {"symbol table range past the end",
         [&](Bytes& b) { Put16(b, 464, static_cast<int>(blocks) + 3); },
         "symbol table blocks " + lastBlock + "-" + std::to_string(blocks + 3) +
             " lie past the end"},
        {"symbol table range backwards",
         [&](Bytes& b) { Put16(b, 464, static_cast<int>(symbolBlock) - 1); },
         "symbol table blocks " + lastBlock + "-" + std::to_string(symbolBlock - 1) +
             " run backwards"},
        {"file name table past the end", [&](Bytes& b) { Put16(b, 432, 0x8000); },
         "file name table blocks " + std::to_string(nameBlock) + "-32768"},
        {"ROM map past the end", [&](Bytes& b) { Put16(b, 443, 0x7FFF); }, "ROM map blocks"},
        {"line record names a file the table lacks",
         [&](Bytes& b) { b[lineBlock * 512 + 6] = 7; }, // record 1, the first source line
         "line record names file 7 of 2"},
        {"file name longer than its slot", [&](Bytes& b) { b[nameBlock * 512] = 64; },
         "file name 0 is longer than its slot"},
        {"code block missing from the index", [](Bytes& b) { Put16(b, 0, 0); },
         "ROM map uses bytes 0x0000-0x01FF, which have no code block"},
        {"code block past the end", [](Bytes& b) { Put16(b, 0, 0x4000); },
         "whose code block 16384 lies past the end"},
        {"ROM range backwards",
         [&](Bytes& b) {
             Put16(b, romBlock * 512, 0x0010);
             Put16(b, romBlock * 512 + 2, 0x0002);
         },
         "ROM range 0x0010-0x0002 runs backwards"},
        {"symbol running past its block",
         [&](Bytes& b) {
             Bytes block(512, '\0');
             block[0] = static_cast<char>(250); // 1 + 250 + 6 bytes, to 257
             block[257] = static_cast<char>(250);
             b.replace(symbolBlock * 512, 512, block);
         },
         "symbol at byte 257 of block " + lastBlock + " runs past the end of its block"},
        {"above the size bound", [](Bytes& b) { b.resize(velostra::MaxCodFileBytes + 1); },
         "larger than 16 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.damage(bytes);
        const auto result = velostra::ReadCodFile(bytes);
        EXPECT_FALSE(result.Ok);
        EXPECT_NE(result.Error.find(c.error), std::string::npos) << result.Error;
        EXPECT_TRUE(result.Cod.SourceFiles.empty() && result.Cod.CodeImage.empty() &&
                    result.Cod.Symbols.empty() && result.Cod.LineRecords.empty());
    }
}

TEST(CodFile, AbsentTablesAreEmptyNotFaults)
{
    std::string bytes = ReadBytes(FixtureCod);
    for (const std::size_t table : {430u, 434u, 443u, 462u}) {
        Put16(bytes, table, 0);
    }
    const auto result = velostra::ReadCodFile(bytes);
    ASSERT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Cod.ProcessorName, "16f84");
    EXPECT_TRUE(result.Cod.SourceFiles.empty());
    EXPECT_TRUE(result.Cod.CodeImage.empty());
    EXPECT_TRUE(result.Cod.LineOfAddress.empty());
    EXPECT_TRUE(result.Cod.Symbols.empty());
    // An empty .cod matches only an empty (all erased) program.
    EXPECT_TRUE(velostra::CodeImageMatches(result.Cod, {"3FFF", "3FFF"}));
    EXPECT_FALSE(velostra::CodeImageMatches(result.Cod, {"2810"}));
}

TEST(CodFile, ReadingAFileNamesIt)
{
    const std::string missing = testing::TempDir() + "velostra_no_such.cod";
    auto result = velostra::ReadCodFileAt(missing);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find("velostra_no_such.cod"), std::string::npos) << result.Error;

    result = velostra::ReadCodFileAt(CodDir);
    EXPECT_FALSE(result.Ok);

    result = velostra::ReadCodFileAt(FixtureHex);
    EXPECT_FALSE(result.Ok);
    EXPECT_NE(result.Error.find("cod_main.hex"), std::string::npos) << result.Error;
    EXPECT_NE(result.Error.find("not a COD file"), std::string::npos) << result.Error;
}

class TempTree {
public:
    TempTree()
        : Root(fs::path(testing::TempDir()) / ("velostra_resolve_" + std::to_string(::getpid())))
    {
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    ~TempTree() { fs::remove_all(Root); }
    std::string Make(const std::string& relative) const
    {
        const auto path = Root / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "; source\n";
        return path.string();
    }
    std::string Path(const std::string& relative) const { return (Root / relative).string(); }

private:
    fs::path Root;
};

TEST(CodFile, ResolveSourcePathFindsMovedTrees)
{
    const TempTree tree;
    const std::string elsewhere = tree.Make("original/elsewhere.asm");
    tree.Make("moved/main.asm");
    tree.Make("moved/sub/part.inc");
    fs::create_directories(tree.Path("moved/folder.asm"));
    const std::string codFolder = tree.Path("moved");

    struct Case {
        const char* name;
        std::string recorded;
        std::string resolved;
    };
    const Case cases[] = {
        {"recorded path exists", elsewhere, elsewhere},
        {"tree moved: same name beside the .cod", "/no/such/folder/main.asm",
         tree.Path("moved/main.asm")},
        {"relative to the .cod's folder", "sub/part.inc", tree.Path("moved/sub/part.inc")},
        {"relative, its folder gone", "gone/main.asm", tree.Path("moved/main.asm")},
        {"recorded on Windows", "C:\\work\\pic\\main.asm", tree.Path("moved/main.asm")},
        {"found nowhere", "/no/such/folder/other.asm", ""},
        {"a folder is no source", "/no/such/folder.asm", ""},
        {"empty name", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::ResolveSourcePath(c.recorded, codFolder), c.resolved);
    }
}

// gpvc's view of a .cod file, read from `gpvc -a`.
struct GpvcView {
    std::vector<std::string> SourceFiles;
    std::map<int, int> Image; // address -> word, used addresses only
    struct Symbol {
        std::string Name;
        int Value;
        std::string Type;
    };
    std::vector<Symbol> Symbols;
    struct Line {
        std::string File;
        int Line;
        int Address;
        int Flags;
    };
    std::vector<Line> Lines;
};

std::string RunGpvc(const std::string& codPath)
{
    const std::string command = "'" VELOSTRA_GPVC "' -a '" + codPath + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    ::pclose(pipe);
    return output;
}

GpvcView ParseGpvc(const std::string& output)
{
    GpvcView view;
    std::istringstream in(output);
    std::string line;
    std::string section;
    std::vector<std::pair<int, int>> romRanges;
    std::map<int, int> dump;
    const std::regex romRange(R"(using ROM ([0-9a-f]+) to ([0-9a-f]+))");
    const std::regex dumpRow(R"(^([0-9a-f]{6}):((?:\s+[0-9a-f]{4})+)\s*$)");
    const std::regex symbol(R"(^(\S+) = ([0-9a-f]+), type = (\S+)\s*$)");
    const std::regex lineRow(
        R"(^\s*\d+\s+(\d+)\s+([0-9A-Fa-f]{6})\s+([0-9a-fA-F]{2})\s+\S+\s+(.*\S)\s*$)");
    std::smatch match;
    while (std::getline(in, line)) {
        // Section headings; the source text gpvc prints under each line record can end in ':'
        // too (a label), so only gpvc's own headings count.
        if (line == "ROM Usage:" || line == "Formatted Code Dump:" ||
            line == "Long Symbol Table Information:" || line == "Source File Information:" ||
            line == "Line Number Information:") {
            section = line;
            continue;
        }
        if (std::regex_search(line, match, romRange)) {
            romRanges.emplace_back(std::stoi(match[1], nullptr, 16),
                                   std::stoi(match[2], nullptr, 16));
        } else if (section.starts_with("Formatted Code Dump") &&
                   std::regex_match(line, match, dumpRow)) {
            int address = std::stoi(match[1], nullptr, 16);
            std::istringstream words(match[2]);
            std::string word;
            while (words >> word) {
                dump[address++] = std::stoi(word, nullptr, 16);
            }
        } else if (section.starts_with("Long Symbol Table") &&
                   std::regex_match(line, match, symbol)) {
            view.Symbols.push_back(
                {match[1], static_cast<int>(std::stoul(match[2], nullptr, 16)), match[3]});
        } else if (section.starts_with("Source File Information") && !line.empty() &&
                   line[0] != '-') {
            view.SourceFiles.push_back(line);
        } else if (section.starts_with("Line Number Information") &&
                   std::regex_match(line, match, lineRow)) {
            view.Lines.push_back({match[4], std::stoi(match[1]), std::stoi(match[2], nullptr, 16),
                                  std::stoi(match[3], nullptr, 16)});
        }
    }
    for (const auto& [first, last] : romRanges) {
        for (int address = first; address <= last; ++address) {
            view.Image[address] = dump.contains(address) ? dump[address] : -1;
        }
    }
    return view;
}

TEST(CodFile, EveryBuiltCodReadsAsGpvcShowsIt)
{
    if (!fs::exists(VELOSTRA_GPVC)) {
        GTEST_SKIP() << "gpvc (gputils) is not installed";
    }
    std::vector<std::string> codFiles;
    for (const std::string& folder : {CodDir, std::string(VELOSTRA_ASSEMBLED_HEX_DIR),
                                      std::string(VELOSTRA_EXAMPLES_HEX_DIR)}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".cod") {
                codFiles.push_back(entry.path().string());
            }
        }
    }
    ASSERT_GE(codFiles.size(), 3u);
    const std::map<std::string, CodSymbolKind> kinds = {{"address", CodSymbolKind::Label},
                                                        {"c_short", CodSymbolKind::Variable},
                                                        {"constant", CodSymbolKind::Constant}};
    for (const auto& path : codFiles) {
        SCOPED_TRACE(path);
        const auto result = velostra::ReadCodFileAt(path);
        ASSERT_TRUE(result.Ok) << result.Error;
        const auto& cod = result.Cod;
        const auto gpvc = ParseGpvc(RunGpvc(path));
        ASSERT_FALSE(gpvc.Lines.empty()) << "gpvc output not understood";

        EXPECT_EQ(cod.SourceFiles, gpvc.SourceFiles);

        std::map<int, int> image;
        for (int address = 0; address < static_cast<int>(cod.CodeImage.size()); ++address) {
            if (cod.CodeImage[static_cast<std::size_t>(address)] >= 0) {
                image[address] = cod.CodeImage[static_cast<std::size_t>(address)];
            }
        }
        EXPECT_EQ(image, gpvc.Image);

        ASSERT_EQ(cod.Symbols.size(), gpvc.Symbols.size());
        for (std::size_t i = 0; i < cod.Symbols.size(); ++i) {
            SCOPED_TRACE(gpvc.Symbols[i].Name);
            EXPECT_EQ(cod.Symbols[i].Name, gpvc.Symbols[i].Name);
            EXPECT_EQ(cod.Symbols[i].Value, gpvc.Symbols[i].Value);
            ASSERT_TRUE(kinds.contains(gpvc.Symbols[i].Type)) << gpvc.Symbols[i].Type;
            EXPECT_EQ(cod.Symbols[i].Kind, kinds.at(gpvc.Symbols[i].Type));
        }

        ASSERT_EQ(cod.LineRecords.size(), gpvc.Lines.size());
        for (std::size_t i = 0; i < gpvc.Lines.size(); ++i) {
            const auto& record = cod.LineRecords[i];
            const auto& shown = gpvc.Lines[i];
            SCOPED_TRACE("line record " + std::to_string(i));
            EXPECT_EQ(cod.SourceFiles[static_cast<std::size_t>(record.File)], shown.File);
            EXPECT_EQ(record.Line, shown.Line);
            EXPECT_EQ(record.Address, shown.Address);
            EXPECT_EQ(record.MadeCode, (shown.Flags & 0x10) == 0);
        }
    }
}

} // namespace
