// Fuzz target: any bytes through the .cod reader, then every lookup the source window, the
// watch window and coverage make on what it accepted. A refused file has an error and nothing
// else; an accepted one has line records naming its files, lines only at program words, and an
// image that matches the HEX words made from it.
#include "cod_file.h"
#include "hex_file.h"
#include "pic_emu.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// AddressOfLine walks the records; asking it of every record would make big inputs slow.
constexpr std::size_t LinesAsked = 64;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool HasCode(const velostra::TCodFile& cod, int address)
{
    return address >= 0 && address < static_cast<int>(cod.CodeImage.size()) &&
           cod.CodeImage[static_cast<std::size_t>(address)] >= 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto result = velostra::ReadCodFile(bytes);
    const auto& cod = result.Cod;
    if (!result.Ok) {
        Require(!result.Error.empty(), "a refused file says why");
        Require(cod.SourceFiles.empty() && cod.CodeImage.empty() && cod.LineRecords.empty() &&
                    cod.LineOfAddress.empty() && cod.Symbols.empty(),
                "a refused file gives nothing");
        return 0;
    }
    Require(result.Error.empty(), "an accepted file has no error");
    const int fileCount = static_cast<int>(cod.SourceFiles.size());

    Require(cod.CodeImage.size() <= 0x8000, "one directory holds at most 32K words");
    for (const int word : cod.CodeImage) {
        Require(word >= -1 && word <= 0xFFFF, "image words are 16 bits or -1");
    }
    for (const auto& record : cod.LineRecords) {
        Require(record.File >= 0 && record.File < fileCount, "records name a listed file");
        Require(!cod.SourceFiles[static_cast<std::size_t>(record.File)].empty(),
                "records name a file with a name");
        Require(record.Line >= 1, "lines count from 1");
    }
    for (const auto& [address, line] : cod.LineOfAddress) {
        Require(HasCode(cod, address), "lines only at program words");
        Require(line.File >= 0 && line.File < fileCount && line.Line >= 1, "a listed line");
    }

    // The HEX words made from the image are the program the .cod was made with.
    std::vector<std::string> words;
    for (int address = 0; address < CPicEmu::ProgramSize; ++address) {
        const int word = address < static_cast<int>(cod.CodeImage.size())
                             ? cod.CodeImage[static_cast<std::size_t>(address)]
                             : -1;
        words.push_back(velostra::HexText(word >= 0 ? word : 0x3FFF, 4));
    }
    Require(velostra::CodeImageMatches(cod, words), "the image matches its own words");

    for (int file = 0; file < fileCount; ++file) {
        for (const auto& line : velostra::CodeLinesOfFile(cod, file)) {
            Require(!line.Addresses.empty(), "a code line has addresses");
            for (const int address : line.Addresses) {
                const auto source = velostra::SourceLineAt(cod, address);
                Require(source && source->File == file && source->Line == line.Line,
                        "code lines and addresses agree");
            }
            Require(velostra::AddressOfLine(cod, file, line.Line) == line.Addresses.front(),
                    "a code line stops at its lowest address");
        }
    }
    for (std::size_t i = 0; i < cod.LineRecords.size() && i < LinesAsked; ++i) {
        const auto& record = cod.LineRecords[i];
        for (const int line : {record.Line, record.Line + 1, record.Line - 1}) {
            const auto address = velostra::AddressOfLine(cod, record.File, line);
            Require(!address || velostra::SourceLineAt(cod, *address), "stops are program words");
        }
    }
    for (const auto& symbol : cod.Symbols) {
        const auto found = velostra::FindSymbol(cod, symbol.Name);
        Require(found && found->Name == symbol.Name, "every symbol is found by its name");
        if (symbol.Kind == velostra::CodSymbolKind::Label) {
            // Names may repeat in a crafted file: some label of that name has that address.
            const std::string label = velostra::LabelAt(cod, symbol.Value);
            bool named = false;
            for (const auto& other : cod.Symbols) {
                named =
                    named || (other.Name == label && other.Kind == velostra::CodSymbolKind::Label &&
                              other.Value == symbol.Value);
            }
            Require(named, "a label's address names a label there");
        }
    }
    return 0;
}
