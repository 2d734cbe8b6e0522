// Hex switch: the knob's sixteen pointer positions, the spin button's steps and the edit's
// decimal-to-hexadecimal rewrite, driven through the device's own widgets.
#include "hex_switch/hex_switch_logic.h"
#include "plugin_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

namespace logic = velostra::hex_switch;

constexpr int KnobWidth = 20;
constexpr int KnobHeight = 21;
const QRgb Black = qRgb(0, 0, 0);
const QRgb Pointer = qRgb(255, 0, 0);
const QRgb Face = qRgb(192, 192, 192);
const QRgb Rim = qRgb(128, 128, 128);

// Where the pointer of each position ends, in knob image pixels.
const std::array<logic::KnobPoint, 16> KnobEnds = {{{10, 2},
                                                    {13, 2},
                                                    {15, 4},
                                                    {17, 6},
                                                    {18, 10},
                                                    {17, 13},
                                                    {15, 15},
                                                    {13, 17},
                                                    {10, 17},
                                                    {6, 17},
                                                    {4, 15},
                                                    {2, 13},
                                                    {2, 10},
                                                    {2, 6},
                                                    {4, 4},
                                                    {6, 2}}};

TEST(HexSwitchKnob, EndPointOfEveryPositionMatchesTheTable)
{
    for (int p = 0; p < 16; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        const logic::KnobPoint end = logic::KnobEnd(p, KnobWidth, KnobHeight);
        EXPECT_EQ(end.X, KnobEnds[static_cast<std::size_t>(p)].X);
        EXPECT_EQ(end.Y, KnobEnds[static_cast<std::size_t>(p)].Y);
    }
}

TEST(HexSwitchText, DecimalParseAndHexDigit)
{
    struct ParseCase {
        const char* Name;
        const char* Text;
        bool Parses;
        int Value;
        const char* Hex; // rewrite of Value
    };
    const ParseCase cases[] = {
        {"zero", "0", true, 0, "0"},        {"twelve", "12", true, 12, "C"},
        {"fifteen", "15", true, 15, "F"},   {"sixteen", "16", true, 16, "10"},
        {"signed", "+7", true, 7, "7"},     {"negative", "-1", true, -1, "FFFFFFFF"},
        {"letter", "B", false, 0, nullptr}, {"digit and letter", "1B", false, 0, nullptr},
        {"empty", "", false, 0, nullptr},   {"sign only", "-", false, 0, nullptr},
        {"blank", " 5", false, 0, nullptr}, {"too large", "99999999999", false, 0, nullptr},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto value = logic::ParseDecimal(c.Text);
        ASSERT_EQ(value.has_value(), c.Parses);
        if (c.Parses) {
            EXPECT_EQ(*value, c.Value);
            EXPECT_EQ(logic::HexText(*value), c.Hex);
        }
    }
}

class HexSwitchTest : public DeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CreateDevice("hex_switch", 3));
        Image = Device->ControlList->at(0);
        Edit = qobject_cast<QLineEdit*>(Device->ControlList->at(1));
        ASSERT_NE(Edit, nullptr);
        for (QToolButton* button : Device->ControlList->at(2)->findChildren<QToolButton*>()) {
            (button->arrowType() == Qt::UpArrow ? Up : Down) = button;
        }
        ASSERT_NE(Up, nullptr);
        ASSERT_NE(Down, nullptr);
    }

    std::array<int, 4> Pins()
    {
        return {Device->GetPin(0), Device->GetPin(1), Device->GetPin(2), Device->GetPin(3)};
    }

    static std::array<int, 4> PinsOf(int value)
    {
        return {value & 1, (value >> 1) & 1, (value >> 2) & 1, (value >> 3) & 1};
    }

    void TypeText(const QString& text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClicks(Edit, text);
    }

    // The pointer of position p: its table end point is painted, and every pointer pixel lies
    // between the centre and that end, give or take the pen's width.
    void ExpectPointerAt(int p)
    {
        SCOPED_TRACE("pointer at " + std::to_string(p));
        const QImage pixels = WidgetPixels(Image);
        ASSERT_EQ(pixels.size(), QSize(KnobWidth, KnobHeight));
        const logic::KnobPoint end = KnobEnds[static_cast<std::size_t>(p)];
        EXPECT_EQ(pixels.pixel(end.X, end.Y), Pointer);
        EXPECT_EQ(pixels.pixel(10, 10), Pointer);
        const int left = std::min(10, end.X) - 1;
        const int right = std::max(10, end.X) + 1;
        const int top = std::min(10, end.Y) - 1;
        const int bottom = std::max(10, end.Y) + 1;
        for (int y = 0; y < KnobHeight; ++y) {
            for (int x = 0; x < KnobWidth; ++x) {
                if (pixels.pixel(x, y) == Pointer) {
                    EXPECT_TRUE(x >= left && x <= right && y >= top && y <= bottom)
                        << "stray pointer pixel (" << x << ", " << y << ")";
                }
            }
        }
    }

    QWidget* Image = nullptr;
    QLineEdit* Edit = nullptr;
    QToolButton* Up = nullptr;
    QToolButton* Down = nullptr;
};

TEST_F(HexSwitchTest, NewSwitchReadsZeroAndPointsUp)
{
    EXPECT_EQ(Pins(), PinsOf(0));
    EXPECT_EQ(Edit->text(), "0");
    EXPECT_EQ(Image->geometry(), QRect(0, 0, 20, 21));
    EXPECT_EQ(Edit->geometry(), QRect(20, 0, 20, 21));
    EXPECT_EQ(Device->ControlList->at(2)->geometry(), QRect(41, 0, 20, 21));
    ExpectPointerAt(0);
}

TEST_F(HexSwitchTest, KnobIsABlackSquareWithAGreyDialInsideThreePixelMargins)
{
    const QImage pixels = WidgetPixels(Image);
    int left = KnobWidth;
    int right = -1;
    int top = KnobHeight;
    int bottom = -1;
    for (int y = 0; y < KnobHeight; ++y) {
        for (int x = 0; x < KnobWidth; ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            if (pixel == Face || pixel == Rim) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            } else if (pixel != Pointer) {
                EXPECT_EQ(pixel, Black) << "(" << x << ", " << y << ")";
            }
        }
    }
    // Bounded by (3, 3) and (W - 3, H - 3) with the right and bottom edges left out.
    EXPECT_EQ(left, 3);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(right, KnobWidth - 4);
    EXPECT_EQ(bottom, KnobHeight - 4);
    EXPECT_EQ(pixels.pixel(3, 10), Rim);
    EXPECT_EQ(pixels.pixel(6, 12), Face);
    EXPECT_EQ(pixels.pixel(0, 0), Black);
}

TEST_F(HexSwitchTest, ArrowStepsShowHexDigitsSetPinsAndTurnThePointer)
{
    const char* digits[] = {"0", "1", "2", "3", "4", "5", "6", "7",
                            "8", "9", "A", "B", "C", "D", "E", "F"};
    // Sixteen clicks each way: fifteen steps end to end, then one that stays at the end.
    const struct {
        const char* name;
        QToolButton* button;
        int step;
    } sweeps[] = {{"up", Up, 1}, {"down", Down, -1}};
    int p = 0;
    for (const auto& sweep : sweeps) {
        for (int click = 0; click < 16; ++click) {
            p = std::clamp(p + sweep.step, 0, 15);
            SCOPED_TRACE(std::string(sweep.name) + " to " + std::to_string(p));
            QTest::mouseClick(sweep.button, Qt::LeftButton);
            EXPECT_EQ(Edit->text(), digits[p]);
            EXPECT_EQ(Pins(), PinsOf(p));
            ExpectPointerAt(p);
        }
    }
}

TEST_F(HexSwitchTest, NineUpToTenReadsA)
{
    for (int i = 0; i < 9; ++i) {
        QTest::mouseClick(Up, Qt::LeftButton);
    }
    ASSERT_EQ(Edit->text(), "9");
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(Edit->text(), "A");
    EXPECT_EQ(Pins(), (std::array<int, 4>{0, 1, 0, 1}));
}

TEST_F(HexSwitchTest, TypedDecimalBecomesItsHexDigitAndSetsTheSwitch)
{
    struct TypeCase {
        const char* Name;
        const char* Typed;
        const char* Shown;
        int Value;
    };
    const TypeCase cases[] = {
        {"twelve", "12", "C", 12}, {"fifteen", "15", "F", 15}, {"single digit", "5", "5", 5},
        {"zero", "0", "0", 0},     {"ten", "10", "A", 10},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TypeText(c.Typed);
        EXPECT_EQ(Edit->text(), c.Shown);
        EXPECT_EQ(Pins(), PinsOf(c.Value));
        ExpectPointerAt(c.Value);
    }
    // The spin button goes on from the typed value.
    TypeText("12");
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(Edit->text(), "D");
    EXPECT_EQ(Pins(), PinsOf(13));
}

TEST_F(HexSwitchTest, TextThatIsNotDecimalChangesNothing)
{
    TypeText("6");
    const char* rejected[] = {"B", "x", "-", "6Z"};
    for (const char* typed : rejected) {
        SCOPED_TRACE(typed);
        TypeText(typed);
        EXPECT_EQ(Edit->text(), typed);
        EXPECT_EQ(Pins(), PinsOf(6));
        Device->Update();
        ExpectPointerAt(6);
    }
    // The spin button kept its position under the letters.
    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(Edit->text(), "7");
    EXPECT_EQ(Pins(), PinsOf(7));
}

TEST_F(HexSwitchTest, ArrowKeysInTheEditStepLikeTheButtons)
{
    QTest::keyClick(Edit, Qt::Key_Up);
    QTest::keyClick(Edit, Qt::Key_Up);
    EXPECT_EQ(Edit->text(), "2");
    EXPECT_EQ(Pins(), PinsOf(2));
    QTest::keyClick(Edit, Qt::Key_Down);
    EXPECT_EQ(Edit->text(), "1");
    EXPECT_EQ(Pins(), PinsOf(1));
}

TEST_F(HexSwitchTest, SetPinHoldsUntilTheNextEditChangeAndLeavesTheKnob)
{
    TypeText("3");
    Device->SetPin(2, 1);
    EXPECT_EQ(Device->GetPin(2), 1);
    Device->Update();
    EXPECT_EQ(Edit->text(), "3");
    EXPECT_EQ(Device->GetPin(2), 1);
    ExpectPointerAt(3);

    QTest::mouseClick(Up, Qt::LeftButton);
    EXPECT_EQ(Pins(), PinsOf(4));
    QTest::mouseClick(Down, Qt::LeftButton);
    EXPECT_EQ(Pins(), PinsOf(3));
}

} // namespace
