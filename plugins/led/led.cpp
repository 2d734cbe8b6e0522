// LED: a round lamp showing the level of its one pin. Built twice, as the yellow and the green
// LED; VELOSTRA_LED_ROW picks the strings and colours of this library from LedRows.
//
//   pin 0  in   1 = lit, 0 = dark
#include "device.h"
#include "timage.h"

#include <QPainter>

#include <array>

namespace {

struct LedRow {
    const char* Name;
    const char* Id;
    const char* Description;
    velostra::TwoColours Colours; // Off at pin 0, On at pin 1
};

constexpr std::array<LedRow, 2> LedRows = {{
    {"Yellow LED",
     "YellowLED-QVX-1.0",
     "Yellow LED. Single Pin 0. Values 1=On, 0=Off.",
     {QColor(119, 119, 0), QColor(255, 255, 0)}},
    {"Green LED",
     "GreenLED-QVX-1.0",
     "Green LED. Single Pin 0. Values 1=On, 0=Off.",
     {QColor(0, 128, 0), QColor(0, 255, 0)}},
}};

constexpr const LedRow& ThisLed = LedRows[VELOSTRA_LED_ROW];

constexpr int NumPins = 1;
constexpr int DeviceWidth = 20;
constexpr int DeviceHeight = 20;

TPlugInfo LedInfo() { return {ThisLed.Name, ThisLed.Id, ThisLed.Description}; }

class TTestPlugin : public velostra::TDevice<NumPins> {
public:
    explicit TTestPlugin(TWinControl* parent)
        : TDevice(parent, DeviceWidth, DeviceHeight, LedInfo())
    {
        Image = velostra::CreateDeviceImage(Panel, *ControlList);
        Update();
    }

    void Update() override { Draw(); }

    // Black background, then the lamp in the colour for the pin.
    virtual void Draw()
    {
        QImage& canvas = Image->Canvas();
        QPainter painter(&canvas);
        velostra::FillBox(painter, 0, 0, canvas.width(), canvas.height(), Qt::black);
        velostra::EllipseBox(painter, 1, 1, canvas.width() - 1, canvas.height() - 1,
                             ThisLed.Colours.For(Pins[0]));
        painter.end();
        Image->update();
    }

private:
    TImage* Image = nullptr;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return LedInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
