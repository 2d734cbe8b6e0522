// gpasm's .cod debug files: the program image, the source file names, the source line that made
// each program word and the symbol table, read from the file's 512-byte blocks. Pure functions
// over bytes, no Qt; the lookups the source window, the watch window and coverage need.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velostra {

// A .cod file of a PIC16F84 program takes tens of kilobytes; a file above this bound is
// refused before it is read.
constexpr std::size_t MaxCodFileBytes = 16 * 1024 * 1024;

// What a symbol names, as far as its .cod type tells: gpasm records labels as addresses, cblock
// names as memory bytes and everything else (equ, set, its own __ constants) as constants. An
// equ that names a register (PORTB equ 6) is therefore a Constant; only cblock names are
// Variables. Other is a type gpasm never writes.
enum class CodSymbolKind { Label, Variable, Constant, Other };

struct TCodSymbol {
    std::string Name; // as written in the source; gpasm is case-sensitive unless run with -i
    int Value = 0;    // Label: program word address; Variable: register address
    CodSymbolKind Kind = CodSymbolKind::Constant;
    int CodType = 0; // the type number in the file: 46 label, 2 cblock, 47 constant
};

// A line of a source file: File indexes TCodFile::SourceFiles, Line counts from 1.
struct TSourceLine {
    int File = -1;
    int Line = 0;
    bool operator==(const TSourceLine&) const = default;
};

// One record of the line table in assembly order: the line gpasm read and the program address
// at that moment; MadeCode when the line put words into the program there.
struct TCodLineRecord {
    int File = 0;
    int Line = 0;
    int Address = 0;
    bool MadeCode = false;
};

struct TCodFile {
    std::string ProcessorName; // as gpasm writes it, e.g. "16f84"
    std::string CompilerName;  // "gpasm"
    // As recorded: relative to the folder gpasm ran in, or absolute; gpasm cuts names at 63
    // characters. See ResolveSourcePath.
    std::vector<std::string> SourceFiles;
    std::vector<int> CodeImage; // word per address, -1 where the program has none
    // The source line of every program word that has one: the line whose record names the
    // address, or for the further words of a line that made several (dw, fill), that line.
    std::map<int, TSourceLine> LineOfAddress;
    std::vector<TCodLineRecord> LineRecords;
    std::vector<TCodSymbol> Symbols; // in file order (gpasm sorts them by name)
};

struct TCodReadResult {
    bool Ok = false;
    std::string Error; // empty when Ok: "not a COD file", "truncated at block 3", ...
    TCodFile Cod;
};

// Reads a whole .cod file from memory. Never reads outside `bytes`, takes time and memory in
// proportion to its size, refuses anything above MaxCodFileBytes, and names the first fault.
// Only the first directory block is read: it covers the first 32K program words, which holds
// the PIC16F84's program, ID, configuration and EEPROM words.
TCodReadResult ReadCodFile(std::string_view bytes);

// Reads the regular file `path` (at most MaxCodFileBytes) and runs ReadCodFile on it; the error
// names the file.
TCodReadResult ReadCodFileAt(const std::string& path);

// True when the HEX program (words as four upper-case hex digits, "3FFF" in gaps, index =
// address) is the program the .cod was made with: every program-memory address the .cod has a
// word for holds that word in the HEX, and every other address is erased in the HEX. A .cod
// left from an earlier build of a changed program fails.
bool CodeImageMatches(const TCodFile& cod, const std::vector<std::string>& programWords);

// The source line that made the program word at `address`, if the .cod has one.
std::optional<TSourceLine> SourceLineAt(const TCodFile& cod, int address);

// The address to stop at for a line: the lowest address the line made; for a line that made
// no code, the next word the assembler made after reading it (so a macro call or #include line
// takes the first word of what it expanded to, a label or blank line the next instruction); a
// line without a record takes the next recorded line of its file. None past the last code.
std::optional<int> AddressOfLine(const TCodFile& cod, int file, int line);

// Every line of one source file that made program words, with those addresses, by line.
struct TCodeLine {
    int Line = 0;
    std::vector<int> Addresses; // ascending
};
std::vector<TCodeLine> CodeLinesOfFile(const TCodFile& cod, int file);

// The symbol spelled exactly `name` (case-sensitive, as gpasm assembles by default).
std::optional<TCodSymbol> FindSymbol(const TCodFile& cod, std::string_view name);

// The first label (in table order) whose value is `address`, or an empty string.
std::string LabelAt(const TCodFile& cod, int address);

// Where to open a source file the .cod names: the recorded path when it exists (a relative one
// is looked for in `codFolder` first, then in the working directory), else the file of the same
// name in `codFolder` (the tree was moved). Empty when none exists.
std::string ResolveSourcePath(const std::string& recorded, const std::string& codFolder);

} // namespace velostra
