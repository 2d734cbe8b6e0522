// Intel HEX program files: reading text lines, parsing records into word texts, and putting a
// parsed program into the emulator. Pure functions, no Qt.
#pragma once

#include <cstddef>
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
// is not a regular file, cannot be read or is larger than MaxHexFileBytes.
bool ReadTextLines(const std::string& path, std::vector<std::string>& lines);

// Splits a text into lines the way ReadTextLines does, replacing `lines`.
void SplitTextLines(std::string_view text, std::vector<std::string>& lines);

// A PIC16F84 program with its IDs and EEPROM data takes a few kilobytes of HEX text; a file
// above this bound is refused before it is read.
constexpr std::size_t MaxHexFileBytes = 16 * 1024 * 1024;

// The texts a failed load shows, the same in the window and in velostra-run.
constexpr const char* HexErrorText = "Error in Hex File";
constexpr const char* NoProgramWordsText = "No program words in Hex File";
std::string FileNotFoundText(const std::string& fileName); // "File '" + name + "' not found"

std::string HexFileTooLargeText(const std::string& fileName);

enum class HexLoadStatus { Ok, FileNotFound, ReadError, HexError, NoProgramWords, TooLarge };

struct HexLoadResult {
    HexLoadStatus Status = HexLoadStatus::Ok;
    std::string Message; // empty when Status is Ok
    // With HexError: the number (from 1) of the line not accepted and why ("bad checksum").
    std::size_t Line = 0;
    std::string Reason{};
};

// Where and why a HEX text was refused, "<fileName>:<line>: <reason>", the line under the
// message in the window and in velostra-run; empty when `result` names no line.
std::string HexErrorDetailText(const std::string& fileName, const HexLoadResult& result);

// Parses a HEX text already in memory: splits it into `hexLines` (replacing them), empties the
// two word lists and parses line by line, stopping at the first line not accepted, so that
// `hexLines` then ends with that line, whose number and fault the result gives. A line too short
// for its fields throws std::out_of_range, as ParseHexLines does. With Ok the program has at least
// one word.
HexLoadResult ParseHexText(std::string_view text, std::vector<std::string>& hexLines,
                           std::vector<std::string>& programWords,
                           std::vector<std::string>& idWords);

// Reads the regular file `path` (at most MaxHexFileBytes, never blocking on special files) and
// runs ParseHexText on it. With Ok the program may go to LoadProgramIntoEmu.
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

// One line of ParseHexLines, numbered from 1 for the too-short error: true when accepted. When
// not, `reason` (if given) receives why: no colon, a bad hex digit and its column, a bad
// checksum, or data shorter than the byte count.
bool ParseHexLine(const std::string& line, std::size_t lineNumber,
                  std::vector<std::string>& programWords, std::vector<std::string>& idWords,
                  std::string* reason = nullptr);

// Stores every word with SetProgramWord, decodes them and resets the emulator.
// Every word must be four upper-case hex digits (throws std::invalid_argument otherwise);
// words past the 1023 program slots are not stored.
void LoadProgramIntoEmu(const std::vector<std::string>& programWords, CPicEmu& emu);

} // namespace velostra
