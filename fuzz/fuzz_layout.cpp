// Fuzz target: layout file text through the reader as Open Layout takes it: split into lines,
// the file-start check, the section walk, then every join checked against the devices placed
// so far (fake devices with the pin counts of the bundled ones). A join that passes the check
// must name a chip pin and a pin its device has; device positions stay within the bound.
#include "layout_file.h"
#include "layout_records.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int MaxPosition = 1000000;

void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// The bundled devices' Ids and pin counts.
const std::vector<std::pair<std::string, int>> FakeDevices = {
    {"YellowLED-QVX-1.0", 1},    {"GreenLED-QVX-1.0", 1},     {"BinarySwitch-QVX-1.0", 1},
    {"SpringSwitch-QVX-1.0", 1}, {"7-SegDisplay-QVX-1.0", 8}, {"HexSwitch-QVX-1.0", 4},
    {"Freq-QVX-1.0", 1},         {"greenscreen-QVX-1.0", 6}};

int PinCountOf(const std::string& id)
{
    for (const auto& [knownId, pins] : FakeDevices) {
        if (knownId == id) {
            return pins;
        }
    }
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = velostra::SplitLayoutText(text);
    if (!velostra::BeginsLikeALayout(lines)) {
        return 0;
    }
    const velostra::TLayoutParseResult parsed = velostra::ParseLayoutLines(
        lines, [](const std::string& id) { return PinCountOf(id) >= 0; });

    std::vector<int> placedPins; // pin count of each device placed, in order
    for (const velostra::TLayoutEntry& entry : parsed.Entries) {
        if (const auto* device = std::get_if<velostra::TLayoutDeviceEntry>(&entry)) {
            Require(device->Known == (PinCountOf(device->Id) >= 0), "Known matches the Ids");
            if (!device->Known) {
                Require(device->X == 0 && device->Y == 0, "a missing device has no position");
                continue;
            }
            Require(device->X >= -MaxPosition && device->X <= MaxPosition &&
                        device->Y >= -MaxPosition && device->Y <= MaxPosition,
                    "device positions within the bound");
            placedPins.push_back(PinCountOf(device->Id));
            continue;
        }
        const auto& join = std::get<velostra::TLayoutJoinEntry>(entry);
        const bool fits = velostra::JoinEntryFits(
            join, static_cast<int>(placedPins.size()),
            [&placedPins](int device) { return placedPins.at(static_cast<std::size_t>(device)); });
        if (fits) {
            Require(join.ChipPin >= 0 && join.ChipPin < ChipPinCount,
                    "an accepted join names a chip pin");
            Require(join.Pin >= 0 &&
                        join.Pin < placedPins.at(static_cast<std::size_t>(join.Device)),
                    "an accepted join names a pin of its device");
        }
    }

    // Integers the reader accepted print back as the writer would and read again the same.
    for (const std::string& line : lines) {
        if (const auto value = velostra::ParseLayoutInteger(line)) {
            Require(velostra::ParseLayoutInteger(std::to_string(*value)) == value,
                    "an integer reads back the same");
        }
    }
    return 0;
}
