// Intel HEX program files: reading text lines, parsing records into word texts, and putting a
// parsed program into the emulator. Pure functions, no Qt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CPicEmu;

namespace velostra {

// '0'-'9' -> 0-9, 'A'-'F' -> 10-15, anything else (lower case included) -> -1.
int HexDigitValue(char c);

// `value` as `digits` upper-case hex digits with leading zeros (2 bytes, 3 addresses, 4 words).
std::string HexText(int value, int digits);

// Reads a text file as lines; CR, LF and CR LF all end a line. Returns false when the file
// cannot be opened.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// The texts a failed load shows, the same in the window and in velostra-run.
constexpr const char* HexErrorText = "Error in Hex File";
constexpr const char* NoProgramWordsText = "No program words in Hex File";
std::string FileNotFoundText(const std::string& fileName); // "File '" + name + "' not found"

enum class HexLoadStatus { Ok, FileNotFound, ReadError, HexError, NoProgramWords };

struct HexLoadResult {
    HexLoadStatus Status = HexLoadStatus::Ok;
    std::string Message; // empty when Status is Ok
};

// Reads `path` into `hexLines` (replacing them), empties the two word lists and parses. A line
// too short for its fields throws std::out_of_range, as ParseHexLines does. With Ok the
// program has at least one word and may go to LoadProgramIntoEmu.
HexLoadResult ReadHexProgram(const std::string& path, std::vector<std::string>& hexLines,
                             std::vector<std::string>& programWords,
                             std::vector<std::string>& idWords);

} // namespace velostra

// Parses HEX lines into program word texts and ID/configuration word texts (from 0x2000),
// appending to the two lists. False at the first line without ':' or with a bad checksum or
// with fewer data characters than its byte count calls for, or whose program or ID words hold
// a character other than '0'-'9', 'A'-'F'. A line too short for its fields throws
// std::out_of_range naming the line number. Program words past 0x3FE are dropped.
bool ParseHexLines(const std::vector<std::string>& hexLines, std::vector<std::string>& programWords,
                   std::vector<std::string>& idWords);

namespace velostra {

// Stores every word with SetProgramWord, decodes them and resets the emulator.
// Every word must be four upper-case hex digits (throws std::invalid_argument otherwise);
// words past the 1023 program slots are not stored.
void LoadProgramIntoEmu(const std::vector<std::string>& programWords, CPicEmu& emu);

} // namespace velostra
