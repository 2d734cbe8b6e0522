// Reading gpasm's .cod files. The file is an array of 512-byte blocks; block 0 is the directory,
// which names the range of blocks holding each table and, in its first 256 bytes, the block
// holding each 512-byte stretch of the program image. Numbers are little-endian except symbol
// values, which are big-endian.
#include "cod_file.h"

#include "hex_file.h"
#include "pic_emu.h"
#include "safe_file.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velostra {

namespace {

constexpr int BlockBytes = 512;

// Directory block
// 0-255: code index, 128 block numbers, one per 512 bytes (256 words) of program image
constexpr int DirCodeIndex = 0;
constexpr int CodeIndexEntries = 128;
constexpr int DirCompiler = 350; // length byte, then up to 12 characters
constexpr int CompilerMaxChars = 12;
constexpr int DirProcessor = 453; // length byte, then up to 8 characters
constexpr int ProcessorMaxChars = 8;
// Each table: first block, last block; a first block of 0 means the table is absent.
constexpr int DirFileNameTable = 430;
constexpr int DirLineTable = 434;
constexpr int DirRomMap = 443;
constexpr int DirLongSymbolTable = 462;

// File name table: 8 slots of 64 bytes, each a length byte and up to 63 characters.
constexpr int FileNameSlotBytes = 64;

// Line table: 84 records of 6 bytes per block.
// | file | flags | line (2) | address (2) |
constexpr int LineRecordBytes = 6;
constexpr int LineRecordsPerBlock = 84;
namespace LineFlag {
constexpr int NoCode = 0x10;   // the line put no word into the program
constexpr int ListOnly = 0x04; // not a source line (gpasm's first, all-flags record)
constexpr int SourceLine = 0x80;
} // namespace LineFlag

// ROM map: ranges of used program image bytes, first and last byte, 128 per block.
constexpr int RomRangeBytes = 4;

// Long symbol table: | length | name | type (2) | value (4, big-endian) |, to a length of 0.
constexpr int SymbolTypeBytes = 2;
constexpr int SymbolValueBytes = 4;
namespace CodType {
constexpr int MemoryByte = 2; // cblock
constexpr int Address = 46;   // label
constexpr int Constant = 47;  // equ, set
} // namespace CodType

// The image of one directory: 64K bytes, two per word.
constexpr int ImageWords = CodeIndexEntries * BlockBytes / 2;

int Read16(std::string_view block, int offset)
{
    return static_cast<unsigned char>(block[static_cast<std::size_t>(offset)]) |
           (static_cast<unsigned char>(block[static_cast<std::size_t>(offset) + 1]) << 8);
}

int ReadBig32(std::string_view block, int offset)
{
    std::uint32_t value = 0;
    for (int i = 0; i < SymbolValueBytes; ++i) {
        value =
            (value << 8) | static_cast<unsigned char>(block[static_cast<std::size_t>(offset + i)]);
    }
    return static_cast<int>(value);
}

int ReadByte(std::string_view block, int offset)
{
    return static_cast<unsigned char>(block[static_cast<std::size_t>(offset)]);
}

bool IsPrintable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return code >= 0x20 && code < 0x7F;
    });
}

// A length-prefixed string of at most `maxChars` characters at `offset`; nullopt when the
// length byte says more.
std::optional<std::string> ReadCountedText(std::string_view block, int offset, int maxChars)
{
    const int length = ReadByte(block, offset);
    if (length > maxChars) {
        return std::nullopt;
    }
    return std::string(
        block.substr(static_cast<std::size_t>(offset) + 1, static_cast<std::size_t>(length)));
}

std::string HexNumber(int value) { return "0x" + HexText(value, 4); }

struct TBlockRange {
    int First = 0;
    int Last = -1; // empty when Last < First
};

class TCodReader {
public:
    explicit TCodReader(std::string_view bytes) : Bytes(bytes) {}

    TCodReadResult Read()
    {
        TCodReadResult result;
        if (ReadAll(result.Cod)) {
            result.Ok = true;
        } else {
            result.Cod = TCodFile{};
            result.Error = Error;
        }
        return result;
    }

private:
    std::string_view Bytes;
    int BlockCount = 0;
    std::string_view Directory;
    std::string Error;

    bool Fail(std::string text)
    {
        Error = std::move(text);
        return false;
    }

    std::string_view Block(int number) const
    {
        return Bytes.substr(static_cast<std::size_t>(number) * BlockBytes, BlockBytes);
    }

    bool ReadAll(TCodFile& cod)
    {
        if (Bytes.size() > MaxCodFileBytes) {
            return Fail("larger than " + std::to_string(MaxCodFileBytes / (1024 * 1024)) +
                        " MB, not a COD file");
        }
        if (Bytes.size() < static_cast<std::size_t>(BlockBytes)) {
            return Fail(Bytes.empty() ? "empty, not a COD file"
                                      : "shorter than one block, not a COD file");
        }
        Directory = Block(0);
        const auto compiler = ReadCountedText(Directory, DirCompiler, CompilerMaxChars);
        const auto processor = ReadCountedText(Directory, DirProcessor, ProcessorMaxChars);
        if (!compiler || compiler->empty() || !IsPrintable(*compiler) || !processor ||
            processor->empty() || !IsPrintable(*processor)) {
            return Fail("not a COD file");
        }
        cod.CompilerName = *compiler;
        cod.ProcessorName = *processor;
        if (Bytes.size() % BlockBytes != 0) {
            return Fail("truncated at block " + std::to_string(Bytes.size() / BlockBytes));
        }
        BlockCount = static_cast<int>(Bytes.size() / BlockBytes);

        if (!ReadFileNames(cod) || !ReadCodeImage(cod) || !ReadLineRecords(cod) ||
            !ReadSymbols(cod)) {
            return false;
        }
        MapAddressesToLines(cod);
        return true;
    }

    // The blocks a table entry of the directory names, checked against the file.
    bool TableBlocks(int directoryOffset, const char* table, TBlockRange& range)
    {
        range.First = Read16(Directory, directoryOffset);
        range.Last = Read16(Directory, directoryOffset + 2);
        if (range.First == 0) {
            range.Last = -1;
            return true;
        }
        const std::string blocks = std::to_string(range.First) + "-" + std::to_string(range.Last);
        if (range.Last < range.First) {
            return Fail(std::string(table) + " blocks " + blocks + " run backwards");
        }
        if (range.Last >= BlockCount) {
            return Fail("truncated at block " + std::to_string(BlockCount) + ": " + table +
                        " blocks " + blocks + " lie past the end");
        }
        return true;
    }

    bool ReadFileNames(TCodFile& cod)
    {
        TBlockRange range;
        if (!TableBlocks(DirFileNameTable, "file name table", range)) {
            return false;
        }
        for (int number = range.First; number <= range.Last; ++number) {
            const auto block = Block(number);
            for (int slot = 0; slot < BlockBytes; slot += FileNameSlotBytes) {
                const auto name = ReadCountedText(block, slot, FileNameSlotBytes - 1);
                if (!name) {
                    return Fail("file name " + std::to_string(cod.SourceFiles.size()) +
                                " is longer than its slot");
                }
                cod.SourceFiles.push_back(*name);
            }
        }
        while (!cod.SourceFiles.empty() && cod.SourceFiles.back().empty()) {
            cod.SourceFiles.pop_back();
        }
        return true;
    }

    // The words the ROM map marks as used, taken from the code blocks of the code index.
    bool ReadCodeImage(TCodFile& cod)
    {
        TBlockRange range;
        if (!TableBlocks(DirRomMap, "ROM map", range)) {
            return false;
        }
        // +1 where a used stretch starts, -1 after it ends: overlapping ranges cost nothing.
        std::vector<int> edges(ImageWords + 1, 0);
        int wordsEnd = 0;
        for (int number = range.First; number <= range.Last; ++number) {
            const auto block = Block(number);
            for (int offset = 0; offset < BlockBytes; offset += RomRangeBytes) {
                const int firstByte = Read16(block, offset);
                const int lastByte = Read16(block, offset + 2);
                if (firstByte == 0 && lastByte == 0) {
                    continue; // unused entry
                }
                if (lastByte < firstByte) {
                    return Fail("ROM range " + HexNumber(firstByte) + "-" + HexNumber(lastByte) +
                                " runs backwards");
                }
                const int firstWord = firstByte / 2;
                const int lastWord = lastByte / 2;
                ++edges[static_cast<std::size_t>(firstWord)];
                --edges[static_cast<std::size_t>(lastWord) + 1];
                wordsEnd = std::max(wordsEnd, lastWord + 1);
            }
        }
        cod.CodeImage.assign(static_cast<std::size_t>(wordsEnd), -1);
        int depth = 0;
        for (int address = 0; address < wordsEnd; ++address) {
            depth += edges[static_cast<std::size_t>(address)];
            if (depth == 0) {
                continue;
            }
            const int indexEntry = address * 2 / BlockBytes;
            const int number = Read16(Directory, DirCodeIndex + 2 * indexEntry);
            if (number == 0 || number >= BlockCount) {
                const int stretch = indexEntry * BlockBytes;
                return Fail("ROM map uses bytes " + HexNumber(stretch) + "-" +
                            HexNumber(stretch + BlockBytes - 1) +
                            (number == 0 ? std::string(", which have no code block")
                                         : ", whose code block " + std::to_string(number) +
                                               " lies past the end (truncated at block " +
                                               std::to_string(BlockCount) + ")"));
            }
            cod.CodeImage[static_cast<std::size_t>(address)] =
                Read16(Block(number), address * 2 % BlockBytes);
        }
        return true;
    }

    bool ReadLineRecords(TCodFile& cod)
    {
        TBlockRange range;
        if (!TableBlocks(DirLineTable, "line table", range)) {
            return false;
        }
        const int fileCount = static_cast<int>(cod.SourceFiles.size());
        for (int number = range.First; number <= range.Last; ++number) {
            const auto block = Block(number);
            for (int index = 0; index < LineRecordsPerBlock; ++index) {
                const int offset = index * LineRecordBytes;
                const int flags = ReadByte(block, offset + 1);
                const int line = Read16(block, offset + 2);
                if ((flags & LineFlag::SourceLine) == 0 || (flags & LineFlag::ListOnly) != 0 ||
                    line == 0) {
                    continue; // an unused slot or not a source line
                }
                const int file = ReadByte(block, offset);
                if (file >= fileCount || cod.SourceFiles[static_cast<std::size_t>(file)].empty()) {
                    return Fail("line record names file " + std::to_string(file) + " of " +
                                std::to_string(fileCount) + " (block " + std::to_string(number) +
                                ", line " + std::to_string(line) + ")");
                }
                cod.LineRecords.push_back(
                    {file, line, Read16(block, offset + 4), (flags & LineFlag::NoCode) == 0});
            }
        }
        return true;
    }

    bool ReadSymbols(TCodFile& cod)
    {
        TBlockRange range;
        if (!TableBlocks(DirLongSymbolTable, "symbol table", range)) {
            return false;
        }
        for (int number = range.First; number <= range.Last; ++number) {
            const auto block = Block(number);
            int offset = 0;
            while (offset < BlockBytes) {
                const int length = ReadByte(block, offset);
                if (length == 0) {
                    break; // the rest of the block is empty
                }
                const int typeOffset = offset + 1 + length;
                const int end = typeOffset + SymbolTypeBytes + SymbolValueBytes;
                if (end > BlockBytes) {
                    return Fail("symbol at byte " + std::to_string(offset) + " of block " +
                                std::to_string(number) + " runs past the end of its block");
                }
                TCodSymbol symbol;
                symbol.Name = std::string(block.substr(static_cast<std::size_t>(offset) + 1,
                                                       static_cast<std::size_t>(length)));
                symbol.CodType = Read16(block, typeOffset);
                symbol.Value = ReadBig32(block, typeOffset + SymbolTypeBytes);
                switch (symbol.CodType) {
                case CodType::Address:
                    symbol.Kind = CodSymbolKind::Label;
                    break;
                case CodType::MemoryByte:
                    symbol.Kind = CodSymbolKind::Variable;
                    break;
                case CodType::Constant:
                    symbol.Kind = CodSymbolKind::Constant;
                    break;
                default:
                    symbol.Kind = CodSymbolKind::Other;
                    break;
                }
                cod.Symbols.push_back(std::move(symbol));
                offset = end;
            }
        }
        return true;
    }

    // Each code record owns its address; the further words of a line that made several (dw,
    // fill, data) follow it up to the address the next record names. Explicit records go
    // first so that a following stretch never takes a word another record names.
    static void MapAddressesToLines(TCodFile& cod)
    {
        const auto hasCode = [&cod](int address) {
            return address >= 0 && address < static_cast<int>(cod.CodeImage.size()) &&
                   cod.CodeImage[static_cast<std::size_t>(address)] >= 0;
        };
        for (const auto& record : cod.LineRecords) {
            if (record.MadeCode && hasCode(record.Address)) {
                cod.LineOfAddress.try_emplace(record.Address,
                                              TSourceLine{record.File, record.Line});
            }
        }
        const auto& records = cod.LineRecords;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const auto& record = records[i];
            if (!record.MadeCode || !hasCode(record.Address)) {
                continue;
            }
            const int end = i + 1 < records.size() ? records[i + 1].Address : record.Address + 1;
            // Every step either maps a new word or ends the stretch: bounded by the image.
            for (int address = record.Address + 1;
                 address < end && hasCode(address) && !cod.LineOfAddress.contains(address);
                 ++address) {
                cod.LineOfAddress.emplace(address, TSourceLine{record.File, record.Line});
            }
        }
    }
};

} // namespace

TCodReadResult ReadCodFile(std::string_view bytes) { return TCodReader(bytes).Read(); }

TCodReadResult ReadCodFileAt(const std::string& path)
{
    std::string content;
    const auto read = ReadRegularFile(path, MaxCodFileBytes, content);
    if (read.Status != FileReadStatus::Ok) {
        TCodReadResult result;
        result.Error = read.Error;
        return result;
    }
    auto result = ReadCodFile(content);
    if (!result.Ok) {
        result.Error = "'" + path + "': " + result.Error;
    }
    return result;
}

bool CodeImageMatches(const TCodFile& cod, const std::vector<std::string>& programWords)
{
    constexpr int ErasedWord = 0x3FFF;
    for (int address = 0; address < CPicEmu::ProgramSize; ++address) {
        const auto index = static_cast<std::size_t>(address);
        int hexWord = ErasedWord;
        if (index < programWords.size()) {
            const std::string& text = programWords[index];
            if (text.size() != 4) {
                return false;
            }
            hexWord = 0;
            for (const char c : text) {
                const int digit = HexDigitValue(c);
                if (digit < 0) {
                    return false;
                }
                hexWord = hexWord * 16 + digit;
            }
        }
        const int codWord = index < cod.CodeImage.size() ? cod.CodeImage[index] : -1;
        if (hexWord != (codWord >= 0 ? codWord : ErasedWord)) {
            return false;
        }
    }
    return true;
}

std::optional<TSourceLine> SourceLineAt(const TCodFile& cod, int address)
{
    const auto found = cod.LineOfAddress.find(address);
    if (found == cod.LineOfAddress.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<int> AddressOfLine(const TCodFile& cod, int file, int line)
{
    // The lowest address the line made (LineOfAddress is ordered by address).
    for (const auto& [address, source] : cod.LineOfAddress) {
        if (source.File == file && source.Line == line) {
            return address;
        }
    }
    // Otherwise the first record of this line, or of the next line of the file that has one.
    const auto& records = cod.LineRecords;
    std::size_t start = records.size();
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto& record = records[i];
        if (record.File == file && record.Line >= line &&
            (start == records.size() || record.Line < records[start].Line)) {
            start = i;
            if (record.Line == line) {
                break;
            }
        }
    }
    if (start == records.size()) {
        return std::nullopt;
    }
    if (records[start].Line != line) {
        // A line without a record (nolist, past the end): the next recorded line stands in.
        return AddressOfLine(cod, file, records[start].Line);
    }
    for (std::size_t i = start; i < records.size(); ++i) {
        if (records[i].MadeCode && cod.LineOfAddress.contains(records[i].Address)) {
            return records[i].Address;
        }
    }
    return std::nullopt;
}

std::vector<TCodeLine> CodeLinesOfFile(const TCodFile& cod, int file)
{
    std::map<int, std::vector<int>> byLine;
    for (const auto& [address, source] : cod.LineOfAddress) {
        if (source.File == file) {
            byLine[source.Line].push_back(address);
        }
    }
    std::vector<TCodeLine> lines;
    lines.reserve(byLine.size());
    for (auto& [line, addresses] : byLine) {
        lines.push_back({line, std::move(addresses)});
    }
    return lines;
}

std::optional<TCodSymbol> FindSymbol(const TCodFile& cod, std::string_view name)
{
    for (const auto& symbol : cod.Symbols) {
        if (symbol.Name == name) {
            return symbol;
        }
    }
    return std::nullopt;
}

std::string LabelAt(const TCodFile& cod, int address)
{
    for (const auto& symbol : cod.Symbols) {
        if (symbol.Kind == CodSymbolKind::Label && symbol.Value == address) {
            return symbol.Name;
        }
    }
    return {};
}

std::string ResolveSourcePath(const std::string& recorded, const std::string& codFolder)
{
    namespace fs = std::filesystem;
    if (recorded.empty()) {
        return {};
    }
    const auto exists = [](const fs::path& path) {
        std::error_code error;
        return fs::is_regular_file(path, error);
    };
    const fs::path path(recorded);
    if (path.is_relative() && !codFolder.empty() && exists(fs::path(codFolder) / path)) {
        return (fs::path(codFolder) / path).string();
    }
    if (exists(path)) {
        return recorded;
    }
    // gpasm records names as the build saw them; Windows builds use backslashes.
    std::string fileName = recorded.substr(recorded.find_last_of("/\\") + 1);
    if (!fileName.empty() && !codFolder.empty() && exists(fs::path(codFolder) / fileName)) {
        return (fs::path(codFolder) / fileName).string();
    }
    return {};
}

} // namespace velostra
