// Layout files: the lines written for a layout, golden files read and written back byte for
// byte, and the reader's entries and errors for crafted files.
#include "layout_file.h"

#include "layout_fake_device.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

// Reads a golden file whole and unchanged. A missing file is reported through EXPECT rather than
// ASSERT, because ASSERT cannot return a value; the empty text returned then fails the caller's
// comparison as well.
std::string ReadGolden(const char* name)
{
    // Binary mode keeps the CRLF line ends, so the comparisons against it are byte for byte.
    std::ifstream file(std::string(VELOSTRA_LAYOUT_DATA "/") + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Entries as a compact text: "D:<Id>,<x>,<y>" per device, "D?:<Id>" per unknown device,
// "J:<chip pin>,<device>,<pin>" per join, separated by blanks.
std::string Describe(const std::vector<velostra::TLayoutEntry>& entries)
{
    std::string text;
    for (const velostra::TLayoutEntry& entry : entries) {
        // A blank goes only between entries, so an empty entry list gives "", which is what the
        // "empty file" case expects.
        if (!text.empty()) {
            text += ' ';
        }
        // Each entry is either a device or a join. get_if selects the device alternative, and the
        // else branch reads the join.
        if (const auto* device = std::get_if<velostra::TLayoutDeviceEntry>(&entry)) {
            // An unknown device shows only its Id, because the reader skips its two position lines
            // without reading them.
            text += device->Known ? "D:" + device->Id + "," + std::to_string(device->X) + "," +
                                        std::to_string(device->Y)
                                  : "D?:" + device->Id;
        } else {
            const auto& join = std::get<velostra::TLayoutJoinEntry>(entry);
            text += "J:" + std::to_string(join.ChipPin) + "," + std::to_string(join.Device) + "," +
                    std::to_string(join.Pin);
        }
    }
    return text;
}

bool KnownId(const std::string& id)
{
    // rfind at position 0 can only match at the start, so this is a prefix test. "Known" and
    // "Known2" pass; "Nope" does not.
    return id.rfind("Known", 0) == 0 || id == "YellowLED-QVX-1.0";
}

// A layout rebuilt from parsed entries the way the window loads one, then written again.
std::string RoundTrip(const std::string& text)
{
    // The predicate accepts every Id, so each device entry is Known and carries the position that
    // was read.
    const velostra::TLayoutParseResult parsed = velostra::ParseLayoutLines(
        velostra::SplitLayoutText(text), [](const std::string&) { return true; });
    EXPECT_EQ(parsed.Error, "");
    // Joins hold pointers into chipPins and into the devices, so both must live until
    // BuildLayoutLines has written them.
    auto chipPins = velostra::MakeChipPins();
    std::vector<std::unique_ptr<TPlugin>> devices;
    std::vector<TJoin> joins;
    for (const velostra::TLayoutEntry& entry : parsed.Entries) {
        if (const auto* device = std::get_if<velostra::TLayoutDeviceEntry>(&entry)) {
            // The pin count does not reach the output, because each device is written only as its
            // Id and two position lines.
            devices.push_back(std::make_unique<TLayoutFakeDevice>(device->Id, 1));
            devices.back()->MoveTo(device->X, device->Y);
        } else {
            const auto& join = std::get<velostra::TLayoutJoinEntry>(entry);
            // Device indexes the devices built so far, in file order. For example, the worked
            // example's join "5,0,0" joins chipPins[5] to devices[0], pin 0.
            joins.push_back({&chipPins[static_cast<size_t>(join.ChipPin)],
                             devices[static_cast<size_t>(join.Device)].get(), join.Pin});
        }
    }
    // Writing through the same builder used for new layouts means the byte comparison checks the
    // reader and the writer together.
    return velostra::LayoutFileText(velostra::BuildLayoutLines(devices, joins));
}

} // namespace

// Five lines: the version header, "1.0", both section headers and "[End]", each ending in CRLF.
TEST(LayoutFile, EmptyLayoutIsFiveLines)
{
    const std::string text = velostra::LayoutFileText(velostra::BuildLayoutLines({}, {}));
    EXPECT_EQ(text, "[Program Version]\r\n1.0\r\n[Plugins]\r\n[Joins]\r\n[End]\r\n");
    EXPECT_EQ(text, ReadGolden("empty.pel"));
}

TEST(LayoutFile, WorkedExampleMatchesGoldenByteForByte)
{
    auto chipPins = velostra::MakeChipPins();
    std::vector<std::unique_ptr<TPlugin>> devices;
    devices.push_back(std::make_unique<TLayoutFakeDevice>("YellowLED-QVX-1.0", 1));
    devices[0]->MoveTo(103, 215);
    const std::vector<TJoin> joins = {{&chipPins[5], devices[0].get(), 0}};
    const std::vector<std::string> lines = velostra::BuildLayoutLines(devices, joins);
    // 11 lines = 5 fixed lines + 3 for the device (Id, x, y) + 3 for the join (chip pin, device,
    // pin).
    EXPECT_EQ(lines.size(), 11u);
    EXPECT_EQ(velostra::LayoutFileText(lines), ReadGolden("worked_example.pel"));
}

// Joins are written in the order given, and the device is named by its index in the list. Here
// chip pin 12 joined to devices[1], pin 7, becomes "12", "1", "7".
TEST(LayoutFile, JoinsNameDevicesByListPositionAndNegativePositionsKeepTheirSign)
{
    auto chipPins = velostra::MakeChipPins();
    std::vector<std::unique_ptr<TPlugin>> devices;
    devices.push_back(std::make_unique<TLayoutFakeDevice>("A", 1));
    devices.push_back(std::make_unique<TLayoutFakeDevice>("B", 8));
    devices[0]->MoveTo(-7, 215);
    devices[1]->MoveTo(300, -12);
    const std::vector<TJoin> joins = {{&chipPins[12], devices[1].get(), 7},
                                      {&chipPins[0], devices[0].get(), 0}};
    const std::vector<std::string> expected = {
        "[Program Version]", "1.0", "[Plugins]", "A", "-7", "215", "B", "300",  "-12",
        "[Joins]",           "12",  "1",         "7", "0",  "0",   "0", "[End]"};
    EXPECT_EQ(velostra::BuildLayoutLines(devices, joins), expected);
}

TEST(LayoutFile, GoldenFilesReadAndWriteBackIdentical)
{
    for (const char* name : {"empty.pel", "worked_example.pel", "two_devices.pel"}) {
        SCOPED_TRACE(name);
        const std::string golden = ReadGolden(name);
        // Reading and writing again must reproduce the golden text exactly, including line ends
        // and order.
        EXPECT_EQ(RoundTrip(golden), golden);
    }
}

TEST(LayoutFile, SplitAcceptsLfAndCrLf)
{
    using Lines = std::vector<std::string>;
    // CRLF and LF both end a line, and an LF alone after an LF or CRLF gives an empty line.
    EXPECT_EQ(velostra::SplitLayoutText("a\r\nb\n\r\nc"), (Lines{"a", "b", "", "c"}));
    // A final line terminator adds no empty line. In "a\n\n" only the second LF adds one.
    EXPECT_EQ(velostra::SplitLayoutText("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(velostra::SplitLayoutText("a\n\n"), (Lines{"a", ""}));
    EXPECT_EQ(velostra::SplitLayoutText(""), Lines{});
    // Trailing blanks stay part of the line; only the terminator is removed.
    EXPECT_EQ(velostra::SplitLayoutText("a b \r\n"), (Lines{"a b "}));
}

TEST(LayoutFile, IntegersArePlainDecimalWithOptionalSign)
{
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // One optional sign, then decimal digits only. Leading zeros are accepted, and any value
    // outside int is rejected. The minimum is written as -2147483647 - 1 because the literal
    // 2147483648 is not an int.
    const Case cases[] = {
        {"0", 0},
        {"215", 215},
        {"-7", -7},
        {"+7", 7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1.0", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(velostra::ParseLayoutInteger(c.text), c.value);
    }
}

TEST(LayoutFile, ReaderEntriesAndErrors)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        const char* entries;
        const char* error; // empty when the file reads to the end
    };
    // Line numbers in the errors count from 1. In "bad x", 'x1' is the eighth line. An unclosed
    // section is reported at its header line, even when the entry under it is incomplete. Entries
    // read before an error are kept. Positions are limited to ±1000000. Headers match only in
    // their exact case, so the last case reads nothing.
    const Case cases[] = {
        {"worked example",
         {"[Program Version]", "1.0", "[Plugins]", "YellowLED-QVX-1.0", "103", "215", "[Joins]",
          "5", "0", "0", "[End]"},
         "D:YellowLED-QVX-1.0,103,215 J:5,0,0",
         ""},
        {"empty file", {}, "", ""},
        {"lines outside sections are skipped, version ignored",
         {"junk", "[Program Version]", "9.9", "[Plugins]", "Known", "1", "2", "[Joins]", "[End]",
          "more junk"},
         "D:Known,1,2",
         ""},
        {"unknown Id skips its two lines unread",
         {"[Plugins]", "Nope", "x", "y", "Known", "-3", "+4", "[Joins]", "0", "0", "0", "[End]"},
         "D?:Nope D:Known,-3,4 J:0,0,0",
         ""},
        {"second sections are read too",
         {"[Plugins]", "Known", "1", "2", "[Joins]", "0", "0", "0", "[End]", "[Plugins]", "Known2",
          "3", "4", "[Joins]", "12", "1", "0", "[End]"},
         "D:Known,1,2 J:0,0,0 D:Known2,3,4 J:12,1,0",
         ""},
        {"join values are not range-checked here",
         {"[Plugins]", "[Joins]", "13", "-1", "99", "[End]"},
         "J:13,-1,99",
         ""},
        {"bad x stops the load, earlier entries stay",
         {"[Program Version]", "1.0", "[Plugins]", "Known", "1", "2", "Known", "x1", "2", "[Joins]",
          "[End]"},
         "D:Known,1,2",
         "Error in Layout File, line 8: 'x1' is not a whole number"},
        {"bad y",
         {"[Plugins]", "Known", "1", " 2", "[Joins]", "[End]"},
         "",
         "Error in Layout File, line 4: ' 2' is not a whole number"},
        {"bad device pin",
         {"[Plugins]", "Known", "1", "2", "[Joins]", "0", "0", "0", "5", "0", "1.0", "[End]"},
         "D:Known,1,2 J:0,0,0",
         "Error in Layout File, line 11: '1.0' is not a whole number"},
        {"position out of range",
         {"[Plugins]", "Known", "1000001", "0", "[Joins]", "[End]"},
         "",
         "Error in Layout File, line 3: '1000001' is out of range"},
        {"largest position",
         {"[Plugins]", "Known", "-1000000", "1000000", "[Joins]", "[End]"},
         "D:Known,-1000000,1000000",
         ""},
        {"plugins section without [Joins]",
         {"[Program Version]", "1.0", "[Plugins]", "Known", "1", "2"},
         "D:Known,1,2",
         "Error in Layout File, line 3: [Plugins] is not closed by [Joins]"},
        {"device entry cut short",
         {"[Plugins]", "Known", "1"},
         "",
         "Error in Layout File, line 1: [Plugins] is not closed by [Joins]"},
        {"joins section without [End]",
         {"[Plugins]", "Known", "1", "2", "[Joins]", "0", "0", "0"},
         "D:Known,1,2 J:0,0,0",
         "Error in Layout File, line 5: [Joins] is not closed by [End]"},
        {"join entry cut short",
         {"[Plugins]", "[Joins]", "0", "0"},
         "",
         "Error in Layout File, line 2: [Joins] is not closed by [End]"},
        {"headers are case-sensitive",
         {"[plugins]", "Known", "1", "2", "[joins]", "[end]"},
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // KnownId decides whether each device entry is Known or reported as "D?:".
        const velostra::TLayoutParseResult result = velostra::ParseLayoutLines(c.lines, KnownId);
        EXPECT_EQ(Describe(result.Entries), c.entries);
        EXPECT_EQ(result.Error, c.error);
    }
}

TEST(LayoutFile, ExampleLayoutsNameBundledDevicesAndValidPins)
{
    // Bundled device Ids and their pin counts.
    const std::map<std::string, int> pinCounts = {
        {"YellowLED-QVX-1.0", 1},    {"GreenLED-QVX-1.0", 1},     {"BinarySwitch-QVX-1.0", 1},
        {"SpringSwitch-QVX-1.0", 1}, {"7-SegDisplay-QVX-1.0", 8}, {"HexSwitch-QVX-1.0", 4},
        {"Freq-QVX-1.0", 1},         {"greenscreen-QVX-1.0", 6}};
    // Each bundled example must pass the round trip and then name only bundled devices and pins
    // they have.
    for (const char* name :
         {"led_chaser.pel", "switch_to_led.pel", "seven_seg_counter.pel", "eeprom_write.pel"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(VELOSTRA_EXAMPLE_LAYOUTS "/") + name, std::ios::binary);
        ASSERT_TRUE(file.good());
        std::ostringstream text;
        text << file.rdbuf();
        // The first check accepts any Id; the second parse below restricts Ids to the bundled
        // ones.
        EXPECT_EQ(RoundTrip(text.str()), text.str());
        const velostra::TLayoutParseResult parsed = velostra::ParseLayoutLines(
            velostra::SplitLayoutText(text.str()),
            [&pinCounts](const std::string& id) { return pinCounts.count(id) == 1; });
        EXPECT_EQ(parsed.Error, "");
        std::vector<int> devicePins;
        for (const velostra::TLayoutEntry& entry : parsed.Entries) {
            if (const auto* device = std::get_if<velostra::TLayoutDeviceEntry>(&entry)) {
                // ASSERT ends this file's checks, because pinCounts.at would throw for an Id that
                // is not listed.
                ASSERT_TRUE(device->Known) << device->Id;
                devicePins.push_back(pinCounts.at(device->Id));
                continue;
            }
            const auto& join = std::get<velostra::TLayoutJoinEntry>(entry);
            EXPECT_GE(join.ChipPin, 0);
            EXPECT_LT(join.ChipPin, ChipPinCount);
            ASSERT_GE(join.Device, 0);
            // A join may only name a device listed before it, since devicePins grows in file
            // order.
            ASSERT_LT(join.Device, static_cast<int>(devicePins.size()));
            EXPECT_GE(join.Pin, 0);
            // Pin checks use the pin count of the named device. For example, a 7-segment display
            // allows pins 0 to 7.
            EXPECT_LT(join.Pin, devicePins[static_cast<size_t>(join.Device)]);
        }
    }
}

// JoinEntryFits takes the join, the number of loaded devices and a pin count per device. A join
// fits only when chip pin, device and pin are all in range.
TEST(LayoutFile, JoinsMustNameAChipPinALoadedDeviceAndOneOfItsPins)
{
    // Two devices loaded: device 0 with one pin, device 1 with eight.
    const auto pinCount = [](int device) { return device == 0 ? 1 : 8; };
    struct Case {
        const char* name;
        velostra::TLayoutJoinEntry join;
        bool fits;
    };
    // Chip pins run from 0 to 12, so 13 fails. Device 1 has 8 pins, so pin 8 fails and pin 7 fits.
    const Case cases[] = {{"first chip pin, first device", {0, 0, 0}, true},
                          {"last chip pin, last pin", {12, 1, 7}, true},
                          {"chip pin below 0", {-1, 0, 0}, false},
                          {"chip pin 13", {13, 0, 0}, false},
                          {"device below 0", {0, -1, 0}, false},
                          {"device not loaded", {0, 2, 0}, false},
                          {"pin below 0", {0, 1, -1}, false},
                          {"pin past the device's pins", {0, 0, 1}, false},
                          {"pin past the second device's pins", {0, 1, 8}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::JoinEntryFits(c.join, 2, pinCount), c.fits);
    }
    // With no device loaded, even device 0 is out of range.
    EXPECT_FALSE(velostra::JoinEntryFits({0, 0, 0}, 0, pinCount)) << "no device loaded";
}

// Only the first line is checked, and it must equal one of the four headers exactly. An empty
// list, an empty first line or a trailing blank does not count.
TEST(LayoutFile, OnlyASectionHeaderBeginsALayout)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool layout;
    };
    const Case cases[] = {{"version header", {"[Program Version]", "1.0"}, true},
                          {"plugins header", {"[Plugins]"}, true},
                          {"joins header", {"[Joins]"}, true},
                          {"end header", {"[End]"}, true},
                          {"no lines", {}, false},
                          {"empty first line", {"", "[Plugins]"}, false},
                          {"header with a trailing blank", {"[Plugins] "}, false},
                          {"other text", {"hello"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(velostra::BeginsLikeALayout(c.lines), c.layout);
    }
}
