// Fuzz target: any text through the HEX load path as a file would take it (split into lines,
// parsed line by line), then into the emulator for a few hundred steps. A line too short for
// its fields throws std::out_of_range by design; anything else thrown is a fault.
#include "hex_file.h"
#include "pic_emu.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int StepsPerProgram = 300;
constexpr int ProgramCounterLimit = 1 << 13;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

bool IsWordText(const std::string& word)
{
    if (word.size() != 4) {
        return false;
    }
    for (const char c : word) {
        if (velostra::HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> hexLines;
    std::vector<std::string> programWords;
    std::vector<std::string> idWords;
    velostra::HexLoadResult result;
    try {
        result = velostra::ParseHexText(text, hexLines, programWords, idWords);
    } catch (const std::out_of_range&) {
        return 0; // "Line N of the Hex File is too short"
    }
    Require(programWords.size() <= static_cast<std::size_t>(CPicEmu::ProgramSize),
            "no program word past program memory");
    for (const auto& word : programWords) {
        Require(IsWordText(word), "program words are four upper-case hex digits");
    }
    for (const auto& word : idWords) {
        Require(IsWordText(word), "ID words are four upper-case hex digits");
    }
    if (result.Status != velostra::HexLoadStatus::Ok) {
        return 0;
    }
    Require(!programWords.empty(), "a good load has a program word");

    // The line list the loader kept parses to the same words through ParseHexLines.
    std::vector<std::string> againProgram;
    std::vector<std::string> againIds;
    Require(ParseHexLines(hexLines, againProgram, againIds), "kept lines parse again");
    Require(againProgram == programWords && againIds == idWords, "both parsers agree");

    static const auto emu = std::make_unique<CPicEmu>();
    velostra::LoadProgramIntoEmu(programWords, *emu);
    for (int step = 0; step < StepsPerProgram; ++step) {
        emu->Step();
        Require(emu->GetPC() >= 0 && emu->GetPC() < ProgramCounterLimit, "PC within 13 bits");
    }
    return 0;
}
