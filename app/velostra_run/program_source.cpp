// Finding and checking a program's .cod, gpasm's messages as the user reads them, and the two
// readings of an --until name.
#include "program_source.h"

#include "hex_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace velostra {

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string FolderOf(const std::string& path)
{
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Reads `codPath` and checks it against the program; "" or why it cannot serve.
std::string ReadMatching(const std::string& codPath, const std::string& programPath,
                         const std::vector<std::string>& programWords, TProgramSymbols& symbols)
{
    TCodReadResult read = ReadCodFileAt(codPath);
    if (!read.Ok) {
        return read.Error;
    }
    if (!CodeImageMatches(read.Cod, programWords)) {
        return Quoted(codPath) + " was not made from " + Quoted(programPath) +
               ": its code differs (assemble the program again)";
    }
    symbols.Cod = std::move(read.Cod);
    symbols.CodPath = codPath;
    symbols.SourceFolder = FolderOf(codPath);
    return "";
}

} // namespace

bool IsAssemblySource(const std::string& path)
{
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".asm";
}

std::string CodPathBeside(const std::string& hexPath)
{
    return fs::path(hexPath).replace_extension(".cod").string();
}

TProgramSymbols SymbolsBeside(const std::string& hexPath,
                              const std::vector<std::string>& programWords)
{
    TProgramSymbols symbols;
    const std::string codPath = CodPathBeside(hexPath);
    std::error_code error;
    if (!fs::exists(codPath, error)) {
        symbols.Missing = "there is no " + Quoted(codPath) + " beside " + Quoted(hexPath) +
                          " (give --symbols FILE.cod, or run the .asm source)";
        return symbols;
    }
    symbols.Missing = ReadMatching(codPath, hexPath, programWords, symbols);
    return symbols;
}

bool ReadNamedSymbols(const std::string& codPath, const std::string& programPath,
                      const std::vector<std::string>& programWords, TProgramSymbols& symbols,
                      std::string& error)
{
    error = ReadMatching(codPath, programPath, programWords, symbols);
    return error.empty();
}

std::vector<std::string> AssemblerMessagesFor(const TAssembleResult& result,
                                              const std::string& givenFolder)
{
    std::vector<std::string> messages;
    for (const std::string& message : result.Messages) {
        // "name.asm:12: error: ..." names the file relative to the source's folder.
        const auto colon = message.find(':');
        const std::string name = message.substr(0, colon);
        const bool located = colon != std::string::npos && colon > 0 &&
                             colon + 1 < message.size() &&
                             std::isdigit(static_cast<unsigned char>(message[colon + 1])) != 0;
        if (located && !givenFolder.empty() && fs::path(name).is_relative()) {
            messages.push_back((fs::path(givenFolder) / name).string() + message.substr(colon));
        } else {
            messages.push_back(message);
        }
    }
    return messages;
}

TUntilTarget ResolveUntil(const std::string& text, int hexAddress, const std::string& label,
                          const TProgramSymbols& symbols)
{
    TUntilTarget target;
    std::optional<TCodSymbol> symbol;
    if (!label.empty() && symbols.Cod) {
        symbol = FindSymbol(*symbols.Cod, label);
    }
    const bool isLabel = symbol && symbol->Kind == CodSymbolKind::Label;
    if (hexAddress >= 0) {
        if (isLabel) {
            target.Error = "--until " + text + " has two readings: the label " + Quoted(label) +
                           " at address " + HexText(symbol->Value, 3) + " and the hex address " +
                           HexText(hexAddress, 4) +
                           "; give the address you mean in hex with "
                           "0x, e.g. --until 0x" +
                           HexText(symbol->Value, 3);
            return target;
        }
        target.Address = hexAddress;
        return target;
    }
    if (!symbols.Cod) {
        target.Error =
            "--until " + text + ": " + Quoted(text) +
            " is not a hex address, and the program's labels are unknown: " + symbols.Missing;
        return target;
    }
    if (!symbol) {
        target.Error = "--until " + text + ": the program has no label " + Quoted(text);
        return target;
    }
    if (!isLabel) {
        target.Error = "--until " + text + ": " + Quoted(text) +
                       " is not a label of the program but the value " +
                       HexText(symbol->Value, symbol->Value > 0xFF ? 4 : 2);
        return target;
    }
    target.Address = symbol->Value;
    return target;
}

} // namespace velostra
