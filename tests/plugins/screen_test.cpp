// Plotting screen: the picture after pen steps with the pen down and up, after clears, and with
// the pen wandering off the image, compared pixel for pixel with the expected picture.
#include "plugin_test_support.h"
#include "screen/screen_logic.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace velostra::screen {

void PrintTo(const PenPoint& point, std::ostream* out)
{
    *out << "(" << point.X << ", " << point.Y << ")";
}

} // namespace velostra::screen

namespace {

namespace logic = velostra::screen;

const QRgb Background = qRgb(0, 128, 0);
const QRgb Drawing = qRgb(0, 255, 0);
constexpr int ImageSize = 198;

enum Pin { Left = 0, Right = 1, Up = 2, Down = 3, PenToggle = 4, Clear = 5 };

class ScreenTest : public DeviceTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CreateDevice("screen", 1));
        Image = Device->ControlList->at(0);
        Expected = QImage(ImageSize, ImageSize, QImage::Format_RGB32);
        Expected.fill(Background);
    }

    // One level change on the pin: the opposite of its last level.
    void Edge(int pin) { Device->SetPin(pin, Device->GetPin(pin) == 0 ? 1 : 0); }

    void Edges(int pin, int count)
    {
        for (int i = 0; i < count; ++i) {
            Edge(pin);
        }
    }

    // The picture equals Expected; reports the first few differing pixels.
    void ExpectPicture()
    {
        const QImage pixels = WidgetPixels(Image);
        ASSERT_EQ(pixels.size(), Expected.size());
        int differences = 0;
        for (int y = 0; y < ImageSize; ++y) {
            for (int x = 0; x < ImageSize; ++x) {
                if (pixels.pixel(x, y) != Expected.pixel(x, y) && ++differences <= 5) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                                  << pixels.pixel(x, y) << ", expected " << Expected.pixel(x, y);
                }
            }
        }
        EXPECT_EQ(differences, 0);
    }

    QWidget* Image = nullptr;
    QImage Expected;
};

TEST_F(ScreenTest, NewScreenIsBackgroundWithThePenDownAtTheCentre)
{
    EXPECT_EQ(Image->geometry(), QRect(1, 1, ImageSize, ImageSize));
    ExpectPicture();
    Edge(Right);
    Expected.setPixel(100, 100, Drawing);
    ExpectPicture();
}

TEST_F(ScreenTest, EveryEdgeStepsOnePixelAndPaintsThePixelItLeaves)
{
    Device->SetPin(Right, 1);
    Device->SetPin(Right, 0);
    Expected.setPixel(100, 100, Drawing);
    Expected.setPixel(101, 100, Drawing);
    ExpectPicture();

    // Pen at (102, 100): down two, left three, up one.
    Edges(Down, 2);
    Expected.setPixel(102, 100, Drawing);
    Expected.setPixel(102, 101, Drawing);
    Edges(Left, 3);
    Expected.setPixel(102, 102, Drawing);
    Expected.setPixel(101, 102, Drawing);
    Expected.setPixel(100, 102, Drawing);
    Edge(Up);
    Expected.setPixel(99, 102, Drawing);
    ExpectPicture();
    Device->Update();
    ExpectPicture();
}

TEST_F(ScreenTest, OnlyLevelChangesMove)
{
    Device->SetPin(Left, 1);
    Device->SetPin(Left, 1);
    Device->SetPin(Left, 1);
    EXPECT_EQ(Device->GetPin(Left), 1);
    Expected.setPixel(100, 100, Drawing);
    ExpectPicture();
    // The pen moved one pixel only: the next step paints (99, 100).
    Edge(Down);
    Expected.setPixel(99, 100, Drawing);
    ExpectPicture();
}

TEST_F(ScreenTest, LiftedPenPaintsTheBackgroundAlongItsPath)
{
    Edges(Right, 4); // paints 100..103, pen at (104, 100)
    Edge(PenToggle);
    Edges(Left, 2); // paints 104 and 103 with the background
    for (int x = 100; x <= 102; ++x) {
        Expected.setPixel(x, 100, Drawing);
    }
    ExpectPicture();

    Edge(PenToggle); // lowered again, pen at (102, 100)
    Edge(Down);
    Expected.setPixel(102, 100, Drawing);
    Edge(Down);
    Expected.setPixel(102, 101, Drawing);
    ExpectPicture();
}

TEST_F(ScreenTest, ClearBlanksTheScreenCentresAndLowersThePen)
{
    struct ClearCase {
        const char* Name;
        bool LiftFirst;
    };
    const ClearCase cases[] = {{"pen down", false}, {"pen up", true}};
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp(); // a new screen for each case
        Edges(Up, 5);
        Edges(Left, 7);
        if (c.LiftFirst) {
            Edge(PenToggle);
        }
        Edge(Clear);
        Expected.fill(Background);
        ExpectPicture();
        Edge(Right);
        Expected.setPixel(100, 100, Drawing);
        ExpectPicture();
        Edge(Clear); // the falling edge clears too
        Expected.fill(Background);
        ExpectPicture();
    }
}

TEST_F(ScreenTest, PenLeavingTheImageKeepsCountingAndComesBack)
{
    Edge(PenToggle);
    Edges(Left, 130); // to x = -30, painting background only
    Edges(Up, 150);   // to y = -50
    Edges(Down, 150);
    Edges(Right, 130);
    ExpectPicture();
    Edge(PenToggle);
    Edge(Down);
    Expected.setPixel(100, 100, Drawing);
    ExpectPicture();

    // Down to the bottom edge and beyond with the pen down: the last image row is painted.
    Edges(Down, 120);
    for (int y = 101; y < ImageSize; ++y) {
        Expected.setPixel(100, y, Drawing);
    }
    ExpectPicture();
}

TEST(ScreenPen, StepsMoveOnePixelAndStopAtTheIntLimits)
{
    // The cursor is not limited to the image, but a pen driven one way for hours must not
    // overflow: at the int limit it stays put.
    struct StepCase {
        const char* Name;
        logic::PenPoint From;
        logic::PenCommand Command;
        logic::PenPoint To;
    };
    const StepCase cases[] = {
        {"left", {5, 5}, logic::PenCommand::Left, {4, 5}},
        {"right", {5, 5}, logic::PenCommand::Right, {6, 5}},
        {"up", {5, 5}, logic::PenCommand::Up, {5, 4}},
        {"down", {5, 5}, logic::PenCommand::Down, {5, 6}},
        {"pen toggle stays", {5, 5}, logic::PenCommand::TogglePen, {5, 5}},
        {"left off the image", {0, -3}, logic::PenCommand::Left, {-1, -3}},
        {"right at the limit", {INT_MAX, 0}, logic::PenCommand::Right, {INT_MAX, 0}},
        {"left at the limit", {INT_MIN, 0}, logic::PenCommand::Left, {INT_MIN, 0}},
        {"down at the limit", {0, INT_MAX}, logic::PenCommand::Down, {0, INT_MAX}},
        {"up at the limit", {0, INT_MIN}, logic::PenCommand::Up, {0, INT_MIN}},
        {"back from the limit", {INT_MAX, 0}, logic::PenCommand::Left, {INT_MAX - 1, 0}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(logic::Stepped(c.From, c.Command), c.To);
    }
}

TEST(ScreenLine, PixelsFromStartUpToButExcludingTheEnd)
{
    struct LineCase {
        const char* Name;
        logic::PenPoint From;
        logic::PenPoint To;
        std::vector<logic::PenPoint> Pixels;
    };
    const std::vector<LineCase> cases = {
        {"empty", {5, 5}, {5, 5}, {}},
        {"one step right", {5, 5}, {6, 5}, {{5, 5}}},
        {"one step up", {5, 5}, {5, 4}, {{5, 5}}},
        {"horizontal left", {5, 5}, {2, 5}, {{5, 5}, {4, 5}, {3, 5}}},
        {"diagonal", {0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}},
        {"shallow", {0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"steep back", {0, 0}, {-2, -5}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<logic::PenPoint> pixels;
        logic::ForEachLinePixel(c.From, c.To,
                                [&pixels](logic::PenPoint pixel) { pixels.push_back(pixel); });
        EXPECT_EQ(pixels, c.Pixels);
    }
}

} // namespace
