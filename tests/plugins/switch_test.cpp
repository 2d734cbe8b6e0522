// The binary and spring switches: the key picture in both states and the mouse handling.
#include "plugin_test_support.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

const QColor BinaryUp(128, 0, 0);
const QColor BinaryDown(255, 0, 0);
const QColor SpringUp(0, 128, 0);
const QColor SpringDown(0, 255, 0);

// The 23 x 23 key picture: cap x 5..17 over 5 rows from capTop, stem x 10..12 from the cap down
// to y 17, plate x 5..17 on rows 19 and 20, all on black.
QImage KeyPicture(int capTop, const QColor& colour)
{
    QImage picture(23, 23, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(5, capTop), QPoint(17, capTop + 4)), colour);
    painter.fillRect(QRect(QPoint(10, capTop), QPoint(12, 17)), colour);
    painter.fillRect(QRect(QPoint(5, 19), QPoint(17, 20)), colour);
    return picture;
}

QImage Raised(const QColor& colour) { return KeyPicture(2, colour); }

QImage Pressed(const QColor& colour) { return KeyPicture(7, colour); }

class SwitchTest : public testing::Test {
protected:
    std::unique_ptr<TPlugin> Create(const char* library)
    {
        const LoadedPlugin plugin = LoadPluginLibrary(library);
        if (plugin.Create == nullptr) {
            return nullptr;
        }
        return std::unique_ptr<TPlugin>(plugin.Create(&Parent));
    }

    static QWidget* Key(TPlugin& device) { return device.ControlList->front(); }
    static QImage Picture(TPlugin& device) { return WidgetPixels(Key(device)); }

    QWidget Parent;
};

TEST_F(SwitchTest, NewSwitchesReadZeroAndShowTheRaisedDarkKey)
{
    const struct {
        const char* library;
        QColor up;
    } rows[] = {{"switch_binary", BinaryUp}, {"switch_spring", SpringUp}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        const auto device = Create(row.library);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(device->ControlList->size(), 1u);
        EXPECT_EQ(Key(*device)->geometry(), QRect(1, 1, 23, 23));
        EXPECT_EQ(device->GetPin(0), 0);
        EXPECT_EQ(Picture(*device), Raised(row.up));
    }
}

TEST_F(SwitchTest, BinarySwitchTogglesOnEveryReleaseOfAnyButton)
{
    const auto device = Create("switch_binary");
    ASSERT_NE(device, nullptr);
    QWidget* key = Key(*device);

    QTest::mousePress(key, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(device->GetPin(0), 0) << "a press alone does not toggle";
    QTest::mouseRelease(key, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(device->GetPin(0), 1);
    EXPECT_EQ(Picture(*device), Pressed(BinaryDown));

    QTest::mouseClick(key, Qt::RightButton, Qt::ShiftModifier, QPoint(20, 20));
    EXPECT_EQ(device->GetPin(0), 0);
    EXPECT_EQ(Picture(*device), Raised(BinaryUp));

    QTest::mouseClick(key, Qt::MiddleButton);
    EXPECT_EQ(device->GetPin(0), 1);
}

TEST_F(SwitchTest, WrittenPinShowsAtUpdateUntilTheMouseOverwritesIt)
{
    const struct {
        const char* library;
        QColor up;
        QColor down;
        void (*mouse)(QWidget* key); // a mouse action that leaves the switch at 0 from 1
    } rows[] = {
        {"switch_binary", BinaryUp, BinaryDown,
         [](QWidget* key) { QTest::mouseClick(key, Qt::LeftButton); }},
        {"switch_spring", SpringUp, SpringDown,
         [](QWidget* key) { QTest::mouseRelease(key, Qt::LeftButton); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.library);
        const auto device = Create(row.library);
        ASSERT_NE(device, nullptr);
        device->SetPin(0, 1);
        EXPECT_EQ(device->GetPin(0), 1);
        EXPECT_EQ(Picture(*device), Raised(row.up)) << "SetPin does not redraw";
        device->Update();
        EXPECT_EQ(Picture(*device), Pressed(row.down));

        row.mouse(Key(*device));
        EXPECT_EQ(device->GetPin(0), 0);
        EXPECT_EQ(Picture(*device), Raised(row.up));
    }
}

TEST_F(SwitchTest, SpringSwitchIsOneOnlyWhileHeld)
{
    const auto device = Create("switch_spring");
    ASSERT_NE(device, nullptr);
    QWidget* key = Key(*device);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        QTest::mousePress(key, button, {}, QPoint(11, 4));
        EXPECT_EQ(device->GetPin(0), 1);
        EXPECT_EQ(Picture(*device), Pressed(SpringDown));
        QTest::mouseRelease(key, button, {}, QPoint(11, 4));
        EXPECT_EQ(device->GetPin(0), 0);
        EXPECT_EQ(Picture(*device), Raised(SpringUp));
    }
}

} // namespace
