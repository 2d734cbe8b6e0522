// Plotting screen: a 200 x 200 green screen driven like a pen plotter. Every level change on a
// pin, rising or falling, runs that pin's command at once; holding a level does nothing.
//
//   pin 0  in   pen one pixel left, drawing the step
//   pin 1  in   pen one pixel right, drawing the step
//   pin 2  in   pen one pixel up, drawing the step
//   pin 3  in   pen one pixel down, drawing the step
//   pin 4  in   lift / lower the pen (a lifted pen paints the background along its path)
//   pin 5  in   clear the screen, pen down at the centre
#include "device.h"
#include "screen_logic.h"
#include "timage.h"

#include <QPainter>

namespace {

namespace logic = velostra::screen;

constexpr int DeviceWidth = 200;
constexpr int DeviceHeight = 200;
const QColor Background(0, 128, 0);
const QColor Drawing(0, 255, 0);

TPlugInfo ScreenInfo() { return {"Screen", "greenscreen-QVX-1.0", "Plotting style screen"}; }

class TTestPlugin : public velostra::TDevice<logic::NumPins> {
public:
    explicit TTestPlugin(TWinControl* parent)
        : TDevice(parent, DeviceWidth, DeviceHeight, ScreenInfo())
    {
        Image = velostra::CreateDeviceImage(Panel, *ControlList);
        FillBackground();
        PenColour = Drawing;
        Update();
    }

    void Update() override { DrawScreen(); }

    // Stores the level and, when it changed, runs the pin's command and draws its effect.
    void SetPin(int pin, int value) override
    {
        if (!IsPin(pin)) {
            return;
        }
        const int old = Pins[Index(pin)];
        Pins[Index(pin)] = value;
        if (value == old) {
            return;
        }
        const logic::PenCommand command = logic::CommandOfPin(pin);
        switch (command) {
        case logic::PenCommand::TogglePen:
            PenColour = PenColour == Drawing ? Background : Drawing;
            break;
        case logic::PenCommand::ClearAndCentre:
            CursorX = Width / 2;
            CursorY = Height / 2;
            FillBackground();
            PenColour = Drawing;
            break;
        default: {
            const logic::PenPoint from{CursorX, CursorY};
            const logic::PenPoint to = logic::Stepped(from, command);
            CursorX = to.X;
            CursorY = to.Y;
            DrawLine(from, to);
            break;
        }
        }
        Image->update();
    }

    // The picture changes only in SetPin, so there is nothing to redraw.
    virtual void DrawScreen() {}

private:
    void FillBackground()
    {
        QImage& canvas = Image->Canvas();
        QPainter painter(&canvas);
        velostra::FillBox(painter, 0, 0, canvas.width(), canvas.height(), Background);
    }

    // A one-pixel line in the pen colour, leaving out its end point; pixels off the image are
    // skipped.
    void DrawLine(logic::PenPoint from, logic::PenPoint to)
    {
        QImage& canvas = Image->Canvas();
        const QRgb colour = PenColour.rgb();
        logic::ForEachLinePixel(from, to, [&canvas, colour](logic::PenPoint pixel) {
            if (canvas.valid(pixel.X, pixel.Y)) {
                canvas.setPixel(pixel.X, pixel.Y, colour);
            }
        });
    }

    TImage* Image = nullptr;
    int CursorX = DeviceWidth / 2; // the pen starts at the centre
    int CursorY = DeviceHeight / 2;
    QColor PenColour = Drawing;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return ScreenInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
