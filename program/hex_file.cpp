// Intel HEX reading: lines, records, word texts, and the hand-over to the emulator.
#include "hex_file.h"

#include "pic_emu.h"
#include "safe_file.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include <malloc.h>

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

// "bad hex digit 'g' in column 12" for the first character of [from, from + count) that is not
// an upper-case hex digit, or "" when there is none. Columns count from 1, the colon included.
std::string BadDigitText(std::string_view line, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count && i < line.size(); ++i) {
        if (HexDigitValue(line[i]) < 0) {
            const auto code = static_cast<unsigned char>(line[i]);
            const std::string shown = code >= 0x20 && code < 0x7F
                                          ? "'" + std::string(1, line[i]) + "'"
                                          : "byte 0x" + HexText(code, 2);
            return "bad hex digit " + shown + " in column " + std::to_string(i + 1);
        }
    }
    return {};
}

// Records why a line was refused, when the caller asked; always false.
bool Refuse(std::string* reason, std::string text)
{
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return false;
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

// Hands out the lines of a text one by one; CR, LF and CR LF each end a line, and a last line
// without a break still counts.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text) : Text(text) {}
    bool Next(std::string_view& line)
    {
        if (Position >= Text.size()) {
            return false;
        }
        const std::size_t end = Text.find_first_of("\r\n", Position);
        if (end == std::string_view::npos) {
            line = Text.substr(Position);
            Position = Text.size();
            return true;
        }
        line = Text.substr(Position, end - Position);
        Position = end + 1;
        if (Text[end] == '\r' && Position < Text.size() && Text[Position] == '\n') {
            ++Position;
        }
        return true;
    }

private:
    std::string_view Text;
    std::size_t Position = 0;
};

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

std::string FileCannotBeReadText(const std::string& fileName)
{
    return "File '" + fileName + "' cannot be read";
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

void SplitTextLines(std::string_view text, std::vector<std::string>& lines)
{
    std::vector<std::string>().swap(lines); // the old capacity goes too
    TextLineReader reader(text);
    for (std::string_view line; reader.Next(line);) {
        lines.emplace_back(line);
    }
}

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines)
{
    std::string content;
    if (ReadRegularFile(path, MaxHexFileBytes, content).Status != FileReadStatus::Ok) {
        return false;
    }
    SplitTextLines(content, lines);
    return true;
}

std::string FileNotFoundText(const std::string& fileName)
{
    return "File '" + fileName + "' not found";
}

std::string HexErrorDetailText(const std::string& fileName, const HexLoadResult& result)
{
    if (result.Line == 0) {
        return {};
    }
    return fileName + ":" + std::to_string(result.Line) + ": " + result.Reason;
}

std::string HexFileTooLargeText(const std::string& fileName)
{
    return "File '" + fileName + "' is too large for a Hex File (over " +
           std::to_string(MaxHexFileBytes / (1024 * 1024)) + " MB)";
}

HexLoadResult ParseHexText(std::string_view text, std::vector<std::string>& hexLines,
                           std::vector<std::string>& programWords,
                           std::vector<std::string>& idWords)
{
    std::vector<std::string>().swap(hexLines); // a large earlier file leaves no capacity behind
    programWords.clear();
    idWords.clear();
    // Line by line: parsing stops at the first line not accepted, so a hostile text (millions
    // of empty lines) never becomes millions of strings.
    TextLineReader reader(text);
    std::string reason;
    for (std::string_view line; reader.Next(line);) {
        hexLines.emplace_back(line);
        if (!ParseHexLine(hexLines.back(), hexLines.size(), programWords, idWords, &reason)) {
            return {HexLoadStatus::HexError, HexErrorText, hexLines.size(), reason};
        }
    }
    if (programWords.empty()) {
        return {HexLoadStatus::NoProgramWords, NoProgramWordsText};
    }
    return {};
}

HexLoadResult ReadHexProgram(const std::string& path, std::vector<std::string>& hexLines,
                             std::vector<std::string>& programWords,
                             std::vector<std::string>& idWords)
{
    // However the load ends, the file text and the lines of an earlier (maybe huge) file go
    // back to the system instead of staying in the allocator's free lists.
    struct ReleaseFreedMemory {
        ~ReleaseFreedMemory() { ::malloc_trim(0); }
    } releaseFreedMemory;
    try {
        std::string content;
        const FileReadResult read = ReadRegularFile(path, MaxHexFileBytes, content);
        switch (read.Status) {
        case FileReadStatus::Ok:
            break;
        case FileReadStatus::NotFound:
        case FileReadStatus::NotRegularFile:
            return {HexLoadStatus::FileNotFound, FileNotFoundText(path)};
        case FileReadStatus::TooLarge:
            return {HexLoadStatus::TooLarge, HexFileTooLargeText(path)};
        case FileReadStatus::ReadError:
            return {HexLoadStatus::ReadError, FileCannotBeReadText(path)};
        }
        return ParseHexText(content, hexLines, programWords, idWords);
    } catch (const std::bad_alloc&) {
        return {HexLoadStatus::ReadError, FileCannotBeReadText(path) + " (out of memory)"};
    }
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

namespace velostra {

bool ParseHexLine(const std::string& line, std::size_t lineNumber,
                  std::vector<std::string>& programWords, std::vector<std::string>& idWords,
                  std::string* reason)
{
    if (FieldChar(line, 0, lineNumber) != ':') {
        return Refuse(reason, "no ':' at the start of the line");
    }
    if (!ChecksumPasses(line)) {
        // A character that is no hex digit spoils the sum: name it rather than the sum.
        const std::string badDigit = BadDigitText(line, 1, (line.size() - 1) / 2 * 2);
        return Refuse(reason, badDigit.empty() ? "bad checksum" : badDigit);
    }
    const int byteCount = FieldValue(line, 1, 2, lineNumber);
    const int byteAddress = FieldValue(line, 3, 4, lineNumber);
    const int recordType = FieldValue(line, 7, 2, lineNumber);
    // The data must hold every byte the count promises, followed by the checksum byte, so
    // that every word text taken below has its four characters.
    if (static_cast<long long>(line.size()) < HeaderChars + 2LL * byteCount + ChecksumChars) {
        const std::string badDigit = BadDigitText(line, 1, 2);
        return Refuse(reason, !badDigit.empty() ? badDigit
                                                : "fewer data bytes than the byte count " +
                                                      line.substr(1, 2) + " says");
    }
    const int wordCount = byteCount / 2; // an odd last byte is checked, never loaded
    const int firstWord = byteAddress / 2;

    std::vector<std::string>* target = nullptr;
    int firstIndex = 0;
    int lastIndex = 0;
    if (firstWord >= 0 && firstWord < LastProgramWordAddress + 1 && recordType == DataRecordType) {
        target = &programWords;
        firstIndex = firstWord;
        lastIndex = LastProgramWordAddress; // words past program memory are dropped
    } else if (firstWord >= FirstIdWordAddress && firstWord <= LastIdWordAddress) {
        target = &idWords; // the record type is not looked at here
        firstIndex = firstWord - FirstIdWordAddress;
        lastIndex = firstIndex + wordCount - 1;
    } else {
        return true; // end of file, address records, EEPROM data, unused addresses
    }

    for (int k = 0; k < wordCount; ++k) {
        const std::size_t at = HeaderChars + 4 * static_cast<std::size_t>(k);
        const std::string_view low(line.data() + at, 2);
        const std::string_view high(line.data() + at + 2, 2);
        std::string word;
        word.reserve(4);
        word.append(high).append(low);
        if (!IsWordText(word)) {
            // Only clean hex ever reaches the listing and the emulator.
            return Refuse(reason, BadDigitText(line, at, 4));
        }
        if (firstIndex + k <= lastIndex) {
            StoreWord(*target, firstIndex + k, std::move(word));
        }
    }
    return true;
}

} // namespace velostra

bool ParseHexLines(const std::vector<std::string>& hexLines, std::vector<std::string>& programWords,
                   std::vector<std::string>& idWords)
{
    for (std::size_t row = 0; row < hexLines.size(); ++row) {
        if (!velostra::ParseHexLine(hexLines[row], row + 1, programWords, idWords)) {
            return false;
        }
    }
    return true;
}
