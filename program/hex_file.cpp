// Intel HEX reading: lines, records, word texts, and the hand-over to the emulator.
#include "hex_file.h"

#include "pic_emu.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velostra {

namespace {

constexpr int FirstIdWordAddress = 0x2000;
constexpr int LastIdWordAddress = 0x2007;
constexpr int LastProgramWordAddress = CPicEmu::ProgramSize - 1; // 0x3FE
constexpr int DataRecordType = 0x00;
constexpr int HeaderChars = 9;   // ':' + byte count (2) + address (4) + type (2)
constexpr int ChecksumChars = 2; // the checksum byte closes every record
constexpr const char* ErasedWordText = "3FFF";

// The character at `index`, or std::out_of_range when the line ends before it.
char FieldChar(const std::string& line, std::size_t index, std::size_t lineNumber)
{
    if (index >= line.size()) {
        throw std::out_of_range("Line " + std::to_string(lineNumber) +
                                " of the Hex File is too short");
    }
    return line[index];
}

// Value of the `digits` characters from `index`, each digit weighted by its place; a
// character outside the hex digits counts -1 like any other digit value.
int FieldValue(const std::string& line, std::size_t index, int digits, std::size_t lineNumber)
{
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        value = value * 16 + HexDigitValue(FieldChar(line, index + i, lineNumber));
    }
    return value;
}

// Intel HEX checksum: the byte pairs after the colon must add up to a multiple of 256. A lone
// character at the end is not counted.
bool ChecksumPasses(const std::string& line)
{
    long long sum = 0; // wide enough for any line length
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        sum += 16 * HexDigitValue(line[i]) + HexDigitValue(line[i + 1]);
    }
    return sum % 256 == 0;
}

bool IsWordText(std::string_view text)
{
    if (text.size() != 4) {
        return false;
    }
    for (const char c : text) {
        if (HexDigitValue(c) < 0) {
            return false;
        }
    }
    return true;
}

// Stores `word` at `index`, first filling any gap before it with erased words. A word at an
// index already filled replaces the earlier one.
void StoreWord(std::vector<std::string>& words, int index, std::string word)
{
    const auto position = static_cast<std::size_t>(index);
    if (words.size() <= position) {
        words.resize(position, ErasedWordText);
        words.push_back(std::move(word));
    } else {
        words[position] = std::move(word);
    }
}

} // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string HexText(int value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    auto bits = static_cast<unsigned>(value);
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = Digits[bits & 0xFu];
        bits >>= 4;
    }
    return text;
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    if (file.bad()) {
        return false;
    }
    lines.clear();
    std::string current;
    bool lineOpen = false; // characters seen since the last line break
    for (std::size_t i = 0; i < content.size(); ++i) {
        const char c = content[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            lineOpen = false;
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
                ++i;
            }
        } else {
            current.push_back(c);
            lineOpen = true;
        }
    }
    if (lineOpen) {
        lines.push_back(std::move(current));
    }
    return true;
}

std::string FileNotFoundText(const std::string& fileName)
{
    return "File '" + fileName + "' not found";
}

HexLoadResult ReadHexProgram(const std::string& path, std::vector<std::string>& hexLines,
                             std::vector<std::string>& programWords,
                             std::vector<std::string>& idWords)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {HexLoadStatus::FileNotFound, FileNotFoundText(path)};
    }
    if (!ReadTextLines(path, hexLines)) {
        return {HexLoadStatus::ReadError, "File '" + path + "' cannot be read"};
    }
    programWords.clear();
    idWords.clear();
    if (!ParseHexLines(hexLines, programWords, idWords)) {
        return {HexLoadStatus::HexError, HexErrorText};
    }
    if (programWords.empty()) {
        return {HexLoadStatus::NoProgramWords, NoProgramWordsText};
    }
    return {};
}

void LoadProgramIntoEmu(const std::vector<std::string>& programWords, CPicEmu& emu)
{
    for (const auto& word : programWords) {
        if (!IsWordText(word)) {
            throw std::invalid_argument("Program word '" + word +
                                        "' is not four upper-case hex digits");
        }
    }
    const int count = std::min(static_cast<int>(programWords.size()), CPicEmu::ProgramSize);
    for (int address = 0; address < count; ++address) {
        emu.SetProgramWord(programWords[static_cast<std::size_t>(address)].c_str(), address);
    }
    emu.DecodeProgram(count);
    emu.Reset();
}

} // namespace velostra

bool ParseHexLines(const std::vector<std::string>& hexLines, std::vector<std::string>& programWords,
                   std::vector<std::string>& idWords)
{
    using namespace velostra;
    for (std::size_t row = 0; row < hexLines.size(); ++row) {
        const std::string& line = hexLines[row];
        const std::size_t lineNumber = row + 1;
        if (FieldChar(line, 0, lineNumber) != ':') {
            return false;
        }
        if (!ChecksumPasses(line)) {
            return false;
        }
        const int byteCount = FieldValue(line, 1, 2, lineNumber);
        const int byteAddress = FieldValue(line, 3, 4, lineNumber);
        const int recordType = FieldValue(line, 7, 2, lineNumber);
        // The data must hold every byte the count promises, followed by the checksum byte, so
        // that every word text taken below has its four characters.
        if (static_cast<long long>(line.size()) < HeaderChars + 2LL * byteCount + ChecksumChars) {
            return false;
        }
        const int wordCount = byteCount / 2; // an odd last byte is checked, never loaded
        const int firstWord = byteAddress / 2;

        std::vector<std::string>* target = nullptr;
        int firstIndex = 0;
        int lastIndex = 0;
        if (firstWord >= 0 && firstWord < LastProgramWordAddress + 1 &&
            recordType == DataRecordType) {
            target = &programWords;
            firstIndex = firstWord;
            lastIndex = LastProgramWordAddress; // words past program memory are dropped
        } else if (firstWord >= FirstIdWordAddress && firstWord <= LastIdWordAddress) {
            target = &idWords; // the record type is not looked at here
            firstIndex = firstWord - FirstIdWordAddress;
            lastIndex = firstIndex + wordCount - 1;
        } else {
            continue; // end of file, address records, EEPROM data, unused addresses
        }

        for (int k = 0; k < wordCount; ++k) {
            const std::size_t at = HeaderChars + 4 * static_cast<std::size_t>(k);
            const std::string_view low(line.data() + at, 2);
            const std::string_view high(line.data() + at + 2, 2);
            std::string word;
            word.reserve(4);
            word.append(high).append(low);
            if (!IsWordText(word)) {
                return false; // only clean hex ever reaches the listing and the emulator
            }
            if (firstIndex + k <= lastIndex) {
                StoreWord(*target, firstIndex + k, std::move(word));
            }
        }
    }
    return true;
}
