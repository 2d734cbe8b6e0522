// Writing and reading layout files.
#include "layout_file.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace velostra {

namespace {
constexpr std::string_view LineEnd = "\r\n";
// Far beyond any screen, and small enough that frame and pin arithmetic cannot overflow.
constexpr int LayoutPositionLimitPx = 1000000;

// The position of `device` in `devices`.
int DeviceIndex(const std::vector<std::unique_ptr<TPlugin>>& devices, const TPlugin* device)
{
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [device](const auto& entry) { return entry.get() == device; });
    return static_cast<int>(found - devices.begin());
}

std::string LineText(size_t n) { return "Error in Layout File, line " + std::to_string(n + 1); }

std::string NotANumber(const std::vector<std::string>& lines, size_t n)
{
    return LineText(n) + ": '" + lines[n] + "' is not a whole number";
}

std::string NotClosed(size_t headerLine, const char* header, const char* closing)
{
    return LineText(headerLine) + ": " + header + " is not closed by " + closing;
}

// Reads a device section; `n` starts on "[Plugins]" and ends on "[Joins]". Returns false with
// `error` set when the section is cut short or holds a bad number.
bool ReadDeviceSection(const std::vector<std::string>& lines, size_t& n,
                       const std::function<bool(const std::string& id)>& isKnownId,
                       std::vector<TLayoutEntry>& entries, std::string& error)
{
    const size_t header = n;
    ++n;
    while (true) {
        if (n >= lines.size()) {
            error = NotClosed(header, LayoutPluginsHeader, LayoutJoinsHeader);
            return false;
        }
        if (lines[n] == LayoutJoinsHeader) {
            return true;
        }
        TLayoutDeviceEntry entry;
        entry.Id = lines[n];
        ++n;
        entry.Known = isKnownId(entry.Id);
        if (entry.Known) {
            if (n + 1 >= lines.size()) {
                error = NotClosed(header, LayoutPluginsHeader, LayoutJoinsHeader);
                return false;
            }
            for (const size_t line : {n, n + 1}) {
                const std::optional<int> value = ParseLayoutInteger(lines[line]);
                if (!value) {
                    error = NotANumber(lines, line);
                    return false;
                }
                if (*value < -LayoutPositionLimitPx || *value > LayoutPositionLimitPx) {
                    error = LineText(line) + ": '" + lines[line] + "' is out of range";
                    return false;
                }
                (line == n ? entry.X : entry.Y) = *value;
            }
        }
        n += 2;
        entries.emplace_back(std::move(entry));
    }
}

// Reads a join section; `n` starts on "[Joins]" and ends on "[End]".
bool ReadJoinSection(const std::vector<std::string>& lines, size_t& n,
                     std::vector<TLayoutEntry>& entries, std::string& error)
{
    const size_t header = n;
    while (true) {
        ++n;
        if (n >= lines.size() || (lines[n] != LayoutEndHeader && n + 2 >= lines.size())) {
            error = NotClosed(header, LayoutJoinsHeader, LayoutEndHeader);
            return false;
        }
        if (lines[n] == LayoutEndHeader) {
            return true;
        }
        std::array<int, 3> values{};
        for (size_t i = 0; i < values.size(); ++i) {
            const std::optional<int> value = ParseLayoutInteger(lines[n + i]);
            if (!value) {
                error = NotANumber(lines, n + i);
                return false;
            }
            values[i] = *value;
        }
        entries.emplace_back(TLayoutJoinEntry{values[0], values[1], values[2]});
        n += 2;
    }
}
} // namespace

std::vector<std::string> BuildLayoutLines(const std::vector<std::unique_ptr<TPlugin>>& devices,
                                          const std::vector<TJoin>& joins)
{
    std::vector<std::string> lines = {LayoutVersionHeader, LayoutVersion, LayoutPluginsHeader};
    for (const auto& device : devices) {
        lines.push_back(device->Info.Id);
        lines.push_back(std::to_string(device->Left));
        lines.push_back(std::to_string(device->Top));
    }
    lines.emplace_back(LayoutJoinsHeader);
    for (const TJoin& join : joins) {
        lines.push_back(std::to_string(join.ChipPin->Index));
        lines.push_back(std::to_string(DeviceIndex(devices, join.Plugin)));
        lines.push_back(std::to_string(join.Pin));
    }
    lines.emplace_back(LayoutEndHeader);
    return lines;
}

std::string LayoutFileText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += LineEnd;
    }
    return text;
}

std::vector<std::string> SplitLayoutText(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

std::optional<int> ParseLayoutInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    const char* const last = text.data() + text.size();
    const auto [end, status] = std::from_chars(text.data(), last, value);
    if (status != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

TLayoutParseResult ParseLayoutLines(const std::vector<std::string>& lines,
                                    const std::function<bool(const std::string& id)>& isKnownId)
{
    TLayoutParseResult result;
    size_t n = 0;
    while (n < lines.size()) {
        if (lines[n] == LayoutPluginsHeader &&
            !ReadDeviceSection(lines, n, isKnownId, result.Entries, result.Error)) {
            return result;
        }
        if (n < lines.size() && lines[n] == LayoutJoinsHeader &&
            !ReadJoinSection(lines, n, result.Entries, result.Error)) {
            return result;
        }
        ++n;
    }
    return result;
}

bool BeginsLikeALayout(const std::vector<std::string>& lines)
{
    if (lines.empty()) {
        return false;
    }
    const std::string& first = lines.front();
    return first == LayoutVersionHeader || first == LayoutPluginsHeader ||
           first == LayoutJoinsHeader || first == LayoutEndHeader;
}

bool JoinEntryFits(const TLayoutJoinEntry& join, int deviceCount,
                   const std::function<int(int device)>& pinCount)
{
    return join.ChipPin >= 0 && join.ChipPin < ChipPinCount && join.Device >= 0 &&
           join.Device < deviceCount && join.Pin >= 0 && join.Pin < pinCount(join.Device);
}

} // namespace velostra
