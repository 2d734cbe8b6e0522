// The seven-segment display: each pin lights its own segment, pixel for pixel, at Update.
#include "plugin_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb Unlit = 0xFF800000;
constexpr QRgb Lit = 0xFFFF0000;

// Segment rectangles by pin: left, top, right, bottom with right and bottom excluded.
const std::array<QRect, 8> Segments = {
    QRect(QPoint(10, 5), QPoint(34, 9)),   // a
    QRect(QPoint(35, 10), QPoint(39, 34)), // b
    QRect(QPoint(35, 40), QPoint(39, 64)), // c
    QRect(QPoint(10, 65), QPoint(34, 69)), // d
    QRect(QPoint(5, 40), QPoint(9, 64)),   // e
    QRect(QPoint(5, 10), QPoint(9, 34)),   // f
    QRect(QPoint(10, 35), QPoint(34, 39)), // g
    QRect(QPoint(45, 65), QPoint(49, 69)), // decimal point
};

// The 53 x 73 picture for a pattern whose bit n is pin n.
QImage DigitPicture(unsigned pattern)
{
    QImage picture(53, 73, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    for (unsigned pin = 0; pin < Segments.size(); ++pin) {
        painter.fillRect(Segments[pin], QColor::fromRgb((pattern >> pin) & 1u ? Lit : Unlit));
    }
    return picture;
}

class SevenSegTest : public DeviceTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(CreateDevice("seven_seg", 1)); }

    void SetPattern(unsigned pattern)
    {
        for (int pin = 0; pin < 8; ++pin) {
            Device->SetPin(pin, static_cast<int>((pattern >> pin) & 1u));
        }
    }

    QImage Picture() { return WidgetPixels(Device->ControlList->front()); }
};

TEST_F(SevenSegTest, NewDisplayShowsEverySegmentUnlit)
{
    EXPECT_EQ(Device->ControlList->front()->geometry(), QRect(1, 1, 53, 73));
    const QImage picture = Picture();
    EXPECT_EQ(picture, DigitPicture(0));
    // Edges: the top bar ends before x 35, the right bars start at x 35 below y 10.
    EXPECT_EQ(picture.pixel(34, 9), Unlit);
    EXPECT_EQ(picture.pixel(35, 9), Black);
    EXPECT_EQ(picture.pixel(35, 10), Unlit);
    EXPECT_EQ(picture.pixel(40, 10), Black);
    EXPECT_EQ(picture.pixel(49, 69), Unlit);
    EXPECT_EQ(picture.pixel(50, 70), Black);
}

TEST_F(SevenSegTest, PinsLightTheirSegmentsAtUpdate)
{
    const struct {
        const char* name;
        unsigned pattern;
    } rows[] = {
        {"figure 0", 0x3F},  {"figure 0 and point", 0xBF}, {"figure 1", 0x06},
        {"figure 8", 0x7F},  {"point only", 0x80},         {"middle only", 0x40},
        {"all eight", 0xFF}, {"top only", 0x01},           {"lower left only", 0x10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetPattern(row.pattern);
        Device->Update();
        EXPECT_EQ(Picture(), DigitPicture(row.pattern));
    }
}

TEST_F(SevenSegTest, FigureZeroLeavesMiddleAndPointDark)
{
    SetPattern(0x3F);
    Device->Update();
    const QImage zero = Picture();
    EXPECT_EQ(zero.pixel(20, 7), Lit);    // a
    EXPECT_EQ(zero.pixel(37, 50), Lit);   // c
    EXPECT_EQ(zero.pixel(20, 37), Unlit); // g
    EXPECT_EQ(zero.pixel(47, 67), Unlit); // point
    Device->SetPin(7, 1);
    Device->Update();
    const QImage withPoint = Picture();
    EXPECT_EQ(withPoint.pixel(47, 67), Lit);
    EXPECT_EQ(withPoint.copy(0, 0, 45, 73), zero.copy(0, 0, 45, 73)) << "only the point changes";
}

TEST_F(SevenSegTest, PinsWithoutUpdateLeaveThePictureAlone)
{
    SetPattern(0xFF);
    EXPECT_EQ(Picture(), DigitPicture(0));
    Device->Update();
    SetPattern(0x00);
    EXPECT_EQ(Picture(), DigitPicture(0xFF));
}

} // namespace
