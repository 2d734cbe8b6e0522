// Layout files (.pel): plain text, one item per line, every line ended by CR LF.
//   [Program Version] / 1.0 / [Plugins] / per device: Id, x, y / [Joins] /
//   per join: chip pin index, device index, device pin / [End]
// Writing builds the lines from the layout lists; reading turns lines into device and join
// entries in file order, stopping with a message at the first malformed line.
#pragma once

#include "layout_records.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velostra {

inline constexpr const char* LayoutVersionHeader = "[Program Version]";
inline constexpr const char* LayoutVersion = "1.0";
inline constexpr const char* LayoutPluginsHeader = "[Plugins]";
inline constexpr const char* LayoutJoinsHeader = "[Joins]";
inline constexpr const char* LayoutEndHeader = "[End]";

// The lines of a layout: each device's Id, Left and Top in list order, then each join's chip
// pin index, its device's position in `devices` and its pin.
std::vector<std::string> BuildLayoutLines(const std::vector<std::unique_ptr<TPlugin>>& devices,
                                          const std::vector<TJoin>& joins);

// The lines joined into file content, CR LF after every line.
std::string LayoutFileText(const std::vector<std::string>& lines);

// File content split into lines; a line may end in LF or CR LF, and a final line ending does
// not start another line.
std::vector<std::string> SplitLayoutText(std::string_view text);

// A plain decimal integer with an optional leading '-' or '+', nothing else; empty when the
// text is anything other than that or does not fit an int.
std::optional<int> ParseLayoutInteger(std::string_view text);

// A device entry. `Known` is false when no loaded plug-in has the Id; its two position lines
// are then skipped unread and X, Y are 0.
struct TLayoutDeviceEntry {
    std::string Id;
    int X = 0;
    int Y = 0;
    bool Known = true;
};

// A join entry as written: indexes not yet checked against the chip or the devices.
struct TLayoutJoinEntry {
    int ChipPin = 0;
    int Device = 0;
    int Pin = 0;
};

using TLayoutEntry = std::variant<TLayoutDeviceEntry, TLayoutJoinEntry>;

struct TLayoutParseResult {
    std::vector<TLayoutEntry> Entries; // every entry read, in file order
    std::string Error;                 // empty when the whole file was read
};

// Walks the lines: every "[Plugins]" section yields device entries and every "[Joins]" section
// join entries; other lines outside the sections are skipped. A number line that is not an
// integer, a device position beyond +-1000000, or a section without its closing line ends the
// walk with an error naming the line (1-based); the entries before it are kept.
TLayoutParseResult ParseLayoutLines(const std::vector<std::string>& lines,
                                    const std::function<bool(const std::string& id)>& isKnownId);

// A layout file starts with one of the section headers; anything else is some other file.
bool BeginsLikeALayout(const std::vector<std::string>& lines);

// True when a join entry names a chip pin (0-12), one of the `deviceCount` devices loaded so far
// and one of that device's pins (0 up to pinCount(device) - 1). Devices do not check the pin
// numbers they are given, so no other join may reach them.
bool JoinEntryFits(const TLayoutJoinEntry& join, int deviceCount,
                   const std::function<int(int device)>& pinCount);

} // namespace velostra
