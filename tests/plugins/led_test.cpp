// The yellow and green LEDs: the lamp's shape and colours, and that only Update shows a new level.
#include "plugin_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace {

struct LedRow {
    const char* Library;
    QRgb Off;
    QRgb On;
};

const LedRow LedRows[] = {
    {"led_yellow", qRgb(119, 119, 0), qRgb(255, 255, 0)},
    {"led_green", qRgb(0, 128, 0), qRgb(0, 255, 0)},
};

void PrintTo(const LedRow& row, std::ostream* os) { *os << row.Library; }

constexpr QRgb Black = 0xFF000000;

class LedTest : public testing::TestWithParam<LedRow> {
protected:
    void SetUp() override
    {
        Plugin = LoadPluginLibrary(GetParam().Library);
        ASSERT_NE(Plugin.Create, nullptr);
    }

    std::unique_ptr<TPlugin> Create() { return std::unique_ptr<TPlugin>(Plugin.Create(&Parent)); }

    static QImage Lamp(TPlugin& led) { return WidgetPixels(led.ControlList->front()); }

    // Checks the lamp is a circle filling (2, 2)..(15, 15) in colour inside a black one-pixel
    // outline touching (1, y) and (16, y), on a black 18 x 18 image.
    static void ExpectLamp(const QImage& lamp, QRgb colour)
    {
        ASSERT_EQ(lamp.size(), QSize(18, 18));
        const struct {
            const char* name;
            int x, y;
            QRgb expected;
        } points[] = {
            {"centre", 9, 9, colour},        {"left fill", 2, 8, colour},
            {"right fill", 15, 8, colour},   {"top fill", 8, 2, colour},
            {"bottom fill", 8, 15, colour},  {"left outline", 1, 8, Black},
            {"right outline", 16, 8, Black}, {"right of lamp", 17, 8, Black},
            {"below lamp", 8, 17, Black},    {"corner outside", 2, 2, Black},
            {"image corner", 0, 0, Black},
        };
        for (const auto& point : points) {
            EXPECT_EQ(lamp.pixel(point.x, point.y), point.expected) << point.name;
        }
        // A round lamp centred in the image: symmetric about both axes and the diagonal.
        EXPECT_EQ(lamp, lamp.mirrored(true, false));
        EXPECT_EQ(lamp, lamp.mirrored(false, true));
        // Only black and the lamp colour appear, symmetric about the diagonal too.
        for (int y = 0; y < lamp.height(); ++y) {
            for (int x = 0; x < lamp.width(); ++x) {
                const QRgb pixel = lamp.pixel(x, y);
                ASSERT_TRUE(pixel == Black || pixel == colour) << x << "," << y;
                ASSERT_EQ(pixel, lamp.pixel(y, x)) << x << "," << y;
            }
        }
    }

    LoadedPlugin Plugin;
    QWidget Parent;
};

TEST_P(LedTest, ImageSitsInsideAOnePixelMargin)
{
    const auto led = Create();
    ASSERT_EQ(led->ControlList->size(), 1u);
    EXPECT_EQ(led->ControlList->front()->geometry(), QRect(1, 1, 18, 18));
}

TEST_P(LedTest, NewLedShowsTheOffColour)
{
    const auto led = Create();
    ExpectLamp(Lamp(*led), GetParam().Off);
}

TEST_P(LedTest, LevelShowsOnlyAfterUpdate)
{
    const auto led = Create();
    led->SetPin(0, 1);
    ExpectLamp(Lamp(*led), GetParam().Off);
    led->Update();
    ExpectLamp(Lamp(*led), GetParam().On);
    led->SetPin(0, 0);
    ExpectLamp(Lamp(*led), GetParam().On);
    led->Update();
    ExpectLamp(Lamp(*led), GetParam().Off);
}

TEST_P(LedTest, TwoLedsKeepTheirOwnState)
{
    const auto lit = Create();
    const auto dark = Create();
    lit->SetPin(0, 1);
    lit->Update();
    dark->Update();
    EXPECT_EQ(Lamp(*lit).pixel(9, 9), GetParam().On);
    EXPECT_EQ(Lamp(*dark).pixel(9, 9), GetParam().Off);
}

INSTANTIATE_TEST_SUITE_P(BothLeds, LedTest, testing::ValuesIn(LedRows),
                         [](const testing::TestParamInfo<LedRow>& info) {
                             return std::string(info.param.Library);
                         });

} // namespace
