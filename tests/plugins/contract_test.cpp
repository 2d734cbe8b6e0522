// What the host relies on from every device library: the two exports, the identity strings, a
// new device's geometry, MoveTo, pin storage, out-of-range pins and destruction.
#include "plugin_test_support.h"

#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>

namespace {

struct DeviceRow {
    const char* Library;
    const char* Name;
    const char* Id;
    const char* Description; // nullptr: the wording is the device's own
    int Pins;
    int Width;
    int Height;
};

const DeviceRow DeviceRows[] = {
    {"led_yellow", "Yellow LED", "YellowLED-QVX-1.0",
     "Yellow LED. Single Pin 0. Values 1=On, 0=Off.", 1, 20, 20},
    {"led_green", "Green LED", "GreenLED-QVX-1.0", "Green LED. Single Pin 0. Values 1=On, 0=Off.",
     1, 20, 20},
    {"switch_binary", "Binary Switch", "BinarySwitch-QVX-1.0", "BinarySwitch. Up=0. Down=1.", 1, 25,
     25},
    {"switch_spring", "Spring Switch", "SpringSwitch-QVX-1.0", "Spring Switch. 0=Up. 1=Down.", 1,
     25, 25},
    {"seven_seg", "7-Seg Display", "7-SegDisplay-QVX-1.0", nullptr, 8, 55, 75},
    {"hex_switch", "Hex Switch", "HexSwitch-QVX-1.0", "HexSwitch. 4-bits, Range 0-F.", 4, 60, 21},
    {"freq_display", "Frequency Display", "Freq-QVX-1.0", "Display frequency of input pin", 1, 50,
     20},
    {"screen", "Screen", "greenscreen-QVX-1.0", "Plotting style screen", 6, 200, 200},
};

void PrintTo(const DeviceRow& row, std::ostream* os) { *os << row.Library; }

QString LibraryPath(const DeviceRow& row)
{
    return QStringLiteral(VELOSTRA_PLUGIN_DIR "/") + row.Library + ".so";
}

class ContractTest : public testing::TestWithParam<DeviceRow> {
protected:
    void SetUp() override
    {
        Plugin = LoadPluginLibrary(GetParam().Library);
        ASSERT_NE(Plugin.Create, nullptr);
        ASSERT_NE(Plugin.GetInfo, nullptr);
    }

    std::unique_ptr<TPlugin> Create() { return std::unique_ptr<TPlugin>(Plugin.Create(&Parent)); }

    LoadedPlugin Plugin;
    QWidget Parent;
};

TEST_P(ContractTest, InfoIsTheTableRowOnEveryCallAndTheDevicesInfo)
{
    const DeviceRow& row = GetParam();
    const TPlugInfo first = Plugin.GetInfo();
    EXPECT_EQ(first.Name, row.Name);
    EXPECT_EQ(first.Id, row.Id);
    if (row.Description != nullptr) {
        EXPECT_EQ(first.Description, row.Description);
    } else {
        EXPECT_FALSE(first.Description.empty());
    }
    const TPlugInfo second = Plugin.GetInfo();
    EXPECT_EQ(second.Name, first.Name);
    EXPECT_EQ(second.Id, first.Id);
    EXPECT_EQ(second.Description, first.Description);

    const auto device = Create();
    EXPECT_EQ(device->Info.Name, first.Name);
    EXPECT_EQ(device->Info.Id, first.Id);
    EXPECT_EQ(device->Info.Description, first.Description);
}

TEST_P(ContractTest, NewDeviceSitsAtOriginWithItsSizeOnTheParent)
{
    const DeviceRow& row = GetParam();
    const auto device = Create();
    EXPECT_EQ(device->Left, 0);
    EXPECT_EQ(device->Top, 0);
    EXPECT_EQ(device->Width, row.Width);
    EXPECT_EQ(device->Height, row.Height);
    EXPECT_EQ(device->GetNumPins(), row.Pins);
    ASSERT_NE(device->Panel, nullptr);
    EXPECT_EQ(device->Panel->parentWidget(), &Parent);
    EXPECT_EQ(device->Panel->geometry(), QRect(0, 0, row.Width, row.Height));
    EXPECT_TRUE(device->Panel->isVisibleTo(&Parent));

    // Every control sits on the panel and is listed once.
    ASSERT_NE(device->ControlList, nullptr);
    EXPECT_FALSE(device->ControlList->empty());
    std::set<QWidget*> seen;
    for (QWidget* control : *device->ControlList) {
        EXPECT_EQ(control->parentWidget(), device->Panel);
        EXPECT_TRUE(seen.insert(control).second) << "control listed twice";
    }
}

TEST_P(ContractTest, PanelHidesTheLayoutBeneathIt)
{
    // Joins and the chip are drawn on the layout under the devices; a device's panel is opaque
    // like a toolkit panel, so none of that shows through its margin or around its controls.
    const QColor beneath(255, 0, 255);
    Parent.resize(300, 300);
    QWidget layout(&Parent); // the layout image, under the devices placed after it
    QPalette palette = layout.palette();
    palette.setColor(QPalette::Window, beneath);
    layout.setPalette(palette);
    layout.setAutoFillBackground(true);
    layout.setGeometry(0, 0, 300, 300);
    const auto device = Create();
    device->MoveTo(10, 20);
    const QImage pixels = WidgetPixels(&Parent);
    EXPECT_EQ(pixels.pixel(5, 5), beneath.rgb());
    int shown = 0;
    for (int y = device->Top; y < device->Top + device->Height; ++y) {
        for (int x = device->Left; x < device->Left + device->Width; ++x) {
            shown += pixels.pixel(x, y) == beneath.rgb() ? 1 : 0;
        }
    }
    EXPECT_EQ(shown, 0) << "layout pixels showing through the device";
}

TEST_P(ContractTest, MoveToSetsLeftTopAndMovesThePanel)
{
    const auto device = Create();
    const struct {
        const char* name;
        int x, y;
    } moves[] = {{"partly outside", -10, -10}, {"inside", 37, 12}, {"back to origin", 0, 0}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        device->MoveTo(move.x, move.y);
        EXPECT_EQ(device->Left, move.x);
        EXPECT_EQ(device->Top, move.y);
        EXPECT_EQ(device->Panel->pos(), QPoint(move.x, move.y));
        EXPECT_EQ(device->Panel->size(), QSize(device->Width, device->Height));
    }
}

TEST_P(ContractTest, EveryPinStoresAndReadsBack)
{
    const auto device = Create();
    const int pins = device->GetNumPins();
    for (int pin = 0; pin < pins; ++pin) {
        EXPECT_EQ(device->GetPin(pin), 0) << "pin " << pin << " after construction";
    }
    for (const int value : {1, 0, 1}) {
        for (int pin = 0; pin < pins; ++pin) {
            device->SetPin(pin, value);
        }
        for (int pin = 0; pin < pins; ++pin) {
            EXPECT_EQ(device->GetPin(pin), value) << "pin " << pin;
        }
    }
    device->Update();
}

TEST_P(ContractTest, OutOfRangePinsAreIgnoredAndReadZero)
{
    const auto device = Create();
    const int pins = device->GetNumPins();
    for (const int pin : {-1, pins, pins + 1, 64, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(pin);
        device->SetPin(pin, 1);
        EXPECT_EQ(device->GetPin(pin), 0);
    }
    for (int pin = 0; pin < pins; ++pin) {
        EXPECT_EQ(device->GetPin(pin), 0) << "pin " << pin << " changed by an out-of-range write";
    }
    device->Update();
}

TEST_P(ContractTest, DestructionRemovesThePanelAndFreesEachControlOnce)
{
    auto device = Create();
    device->MoveTo(5, 5);
    std::map<QObject*, int> destroyed;
    std::vector<QObject*> watched(device->ControlList->begin(), device->ControlList->end());
    watched.push_back(device->Panel);
    for (QObject* object : watched) {
        destroyed[object] = 0;
        QObject::connect(object, &QObject::destroyed,
                         [&destroyed](QObject* gone) { ++destroyed[gone]; });
    }
    const QPointer<QWidget> panel = device->Panel;
    ASSERT_TRUE(Parent.children().contains(panel.data()));

    device.reset();

    EXPECT_TRUE(panel.isNull());
    EXPECT_TRUE(Parent.children().isEmpty());
    for (const auto& [object, count] : destroyed) {
        EXPECT_EQ(count, 1) << "object destroyed " << count << " times";
    }
}

TEST_P(ContractTest, DevicesOfOneKindAreIndependent)
{
    const auto first = Create();
    const auto second = Create();
    EXPECT_NE(first->Panel, second->Panel);
    first->SetPin(0, 1);
    EXPECT_EQ(second->GetPin(0), 0);
    second->MoveTo(40, 0);
    EXPECT_EQ(first->Panel->pos(), QPoint(0, 0));
}

TEST_P(ContractTest, LibraryExportsBothNamesWithTheLeadingUnderscore)
{
    const std::string command =
        "nm -D --defined-only '" + LibraryPath(GetParam()).toStdString() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> symbols;
    char line[512];
    while (fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const auto blank = text.rfind(' ');
        if (blank != std::string::npos && blank >= 2 && text[blank - 1] == 'T') {
            symbols.insert(text.substr(blank + 1));
        }
    }
    ASSERT_EQ(pclose(pipe), 0) << command;
    EXPECT_EQ(symbols.count("_GetPluginInfo"), 1u);
    EXPECT_EQ(symbols.count("_CreatePluginObject"), 1u);
}

TEST_P(ContractTest, GlyphStripIsFourSquareImages)
{
    const QImage glyph(QStringLiteral(VELOSTRA_PLUGIN_DIR "/") + GetParam().Id + ".bmp");
    ASSERT_FALSE(glyph.isNull());
    EXPECT_EQ(glyph.width(), 4 * glyph.height());
    // The four images differ: normal, disabled, pressed and held down.
    const int side = glyph.height();
    std::set<QByteArray> pictures;
    for (int i = 0; i < 4; ++i) {
        const QImage part = glyph.copy(i * side, 0, side, side);
        pictures.insert(QByteArray(reinterpret_cast<const char*>(part.constBits()),
                                   static_cast<int>(part.sizeInBytes())));
    }
    EXPECT_EQ(pictures.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(AllDevices, ContractTest, testing::ValuesIn(DeviceRows),
                         [](const testing::TestParamInfo<DeviceRow>& info) {
                             return std::string(info.param.Library);
                         });

TEST(GlyphFiles, UnknownGlyphAndMoveIconLoad)
{
    const QImage unknown(QStringLiteral(VELOSTRA_PLUGIN_DIR "/unknown.bmp"));
    ASSERT_FALSE(unknown.isNull());
    EXPECT_EQ(unknown.width(), 4 * unknown.height());
    const QImage move(QStringLiteral(VELOSTRA_PLUGIN_DIR "/../icons/move.bmp"));
    ASSERT_FALSE(move.isNull());
    EXPECT_EQ(move.width(), move.height());
}

} // namespace
