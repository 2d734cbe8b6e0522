// Seven-segment display: one digit with a decimal point, each segment lit directly by its own
// pin (no decoding: the program sets the segment pattern).
//
//        0          pin 0  in  a  top            pin 4  in  e  lower left
//      5   1        pin 1  in  b  upper right    pin 5  in  f  upper left
//        6          pin 2  in  c  lower right    pin 6  in  g  middle
//      4   2        pin 3  in  d  bottom         pin 7  in  dp decimal point
//        3   7      1 = lit, 0 = dark
#include "device.h"
#include "timage.h"

#include <QPainter>

#include <array>

namespace {

constexpr int NumPins = 8;
constexpr int DeviceWidth = 55;
constexpr int DeviceHeight = 75;
constexpr velostra::TwoColours SegmentColours{QColor(128, 0, 0), QColor(255, 0, 0)};

// Segment rectangles in image pixels (left, top, right, bottom; right and bottom excluded),
// indexed by pin. Fixed, whatever the image size.
struct SegmentBox {
    int X1, Y1, X2, Y2;
};
constexpr std::array<SegmentBox, NumPins> SegmentBoxes = {{
    {10, 5, 35, 10},  // a top
    {35, 10, 40, 35}, // b upper right
    {35, 40, 40, 65}, // c lower right
    {10, 65, 35, 70}, // d bottom
    {5, 40, 10, 65},  // e lower left
    {5, 10, 10, 35},  // f upper left
    {10, 35, 35, 40}, // g middle
    {45, 65, 50, 70}, // decimal point
}};

TPlugInfo DisplayInfo()
{
    return {"7-Seg Display", "7-SegDisplay-QVX-1.0",
            "7-Segment Display. Pins 0-6 = segments a-g (top, upper right, lower right, bottom, "
            "lower left, upper left, middle), Pin 7 = decimal point. Values 1=On, 0=Off."};
}

class TTestPlugin : public velostra::TDevice<NumPins> {
public:
    explicit TTestPlugin(TWinControl* parent)
        : TDevice(parent, DeviceWidth, DeviceHeight, DisplayInfo())
    {
        Image = velostra::CreateDeviceImage(Panel, *ControlList);
        Update();
    }

    void Update() override { Draw7Seg(); }

    // Black background, then every segment, dark ones included, so the digit's outline shows.
    virtual void Draw7Seg()
    {
        QImage& canvas = Image->Canvas();
        QPainter painter(&canvas);
        velostra::FillBox(painter, 0, 0, canvas.width(), canvas.height(), Qt::black);
        for (size_t pin = 0; pin < SegmentBoxes.size(); ++pin) {
            const SegmentBox& box = SegmentBoxes[pin];
            velostra::FillBox(painter, box.X1, box.Y1, box.X2, box.Y2,
                              SegmentColours.For(Pins[pin]));
        }
        painter.end();
        Image->update();
    }

private:
    TImage* Image = nullptr;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return DisplayInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
