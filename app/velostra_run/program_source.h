// The program velostra-run runs, as the user gave it: a HEX file, with the .cod gpasm wrote beside
// it when that one was made from the same code, or an assembly source that gpasm assembles into
// a private folder. The .cod's symbols name labels and registers; its line table maps addresses
// to source lines for coverage. No Qt.
#pragma once

#include "assembler.h"
#include "cod_file.h"

#include <optional>
#include <string>
#include <vector>

namespace velostra {

// True for a path that names an assembly source (".asm" in any case).
bool IsAssemblySource(const std::string& path);

// The .cod gpasm writes beside `hexPath`: the same name with ".cod".
std::string CodPathBeside(const std::string& hexPath);

// A program's symbols and line table, when there is a usable .cod, or why there is none.
struct TProgramSymbols {
    std::optional<TCodFile> Cod;
    std::string CodPath;      // the file read, for messages
    std::string SourceFolder; // where the .cod's relative source names are looked for
    std::string Missing;      // why Cod is empty, as the end of a sentence
};

// Reads the .cod beside `hexPath` when there is one. A missing, damaged or stale one (made from
// other code than `programWords`) leaves Cod empty with the reason; nothing is reported.
TProgramSymbols SymbolsBeside(const std::string& hexPath,
                              const std::vector<std::string>& programWords);

// Reads the .cod the user named. False, with the sentence to report in `error`, when it cannot be
// read or was not made from `programWords`.
bool ReadNamedSymbols(const std::string& codPath, const std::string& programPath,
                      const std::vector<std::string>& programWords, TProgramSymbols& symbols,
                      std::string& error);

// gpasm's report of an assembly with every file name as the user would open it: names relative
// to the source's folder are put under `givenFolder`, the folder of the path as the user gave it.
std::vector<std::string> AssemblerMessagesFor(const TAssembleResult& result,
                                              const std::string& givenFolder);

// What `--until TEXT` stops at. Hex digits and a label are both possible readings of a name like
// "face"; the hex reading alone stands when the program has no label of that name.
struct TUntilTarget {
    int Address = -1;
    std::string Error; // the sentence to report when the text names no address, or two
};

// `hexAddress` is the text's hex reading (-1 for none), `label` the text when it may be a label
// ("" when it cannot).
TUntilTarget ResolveUntil(const std::string& text, int hexAddress, const std::string& label,
                          const TProgramSymbols& symbols);

} // namespace velostra
