// Spring switch: a push button whose pin is 1 only while a mouse button is held down on it.
//
//   pin 0  out  0 = up (released), 1 = down (held)
#include "device_frame.h"
#include "key_switch.h"
#include "plugin_api.h"
#include "timage.h"

#include <QMouseEvent>

#include <array>

namespace {

constexpr int NumPins = 1;
constexpr int DeviceWidth = 25;
constexpr int DeviceHeight = 25;
constexpr velostra::TwoColours KeyColours{QColor(0, 128, 0), QColor(0, 255, 0)};

TPlugInfo SwitchInfo()
{
    return {"Spring Switch", "SpringSwitch-QVX-1.0", "Spring Switch. 0=Up. 1=Down."};
}

class TTestPlugin : public TPlugin {
public:
    explicit TTestPlugin(TWinControl* parent)
    {
        Width = DeviceWidth;
        Height = DeviceHeight;
        Info = SwitchInfo();
        Panel = velostra::CreateDevicePanel(parent, Width, Height);
        ControlList = new TList();
        Image = velostra::CreateDeviceImage(Panel, *ControlList);
        Image->OnMouseUp = [this](QMouseEvent* event) {
            const QPoint at = event->position().toPoint();
            BtnClickUp(Image, event->button(), event->modifiers(), at.x(), at.y());
        };
        Image->OnMouseDown = [this](QMouseEvent* event) {
            const QPoint at = event->position().toPoint();
            BtnClickDown(Image, event->button(), event->modifiers(), at.x(), at.y());
        };
        Update();
    }

    int GetNumPins() override { return NumPins; }
    void Update() override { Draw(); }

    int GetPin(int pin) override { return IsPin(pin) ? Pins[pin] : 0; }

    void SetPin(int pin, int value) override
    {
        if (IsPin(pin)) {
            Pins[pin] = value;
        }
    }

    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(Left, Top);
    }

    virtual void Draw()
    {
        velostra::DrawKeySwitch(Image->Canvas(), Pins[0], KeyColours);
        Image->update();
    }

    // Mouse-up on the key, any button: released.
    virtual void BtnClickUp(QObject* /*sender*/, Qt::MouseButton /*button*/,
                            Qt::KeyboardModifiers /*shift*/, int /*x*/, int /*y*/)
    {
        Pins[0] = 0;
        Update();
    }

    // Mouse-down on the key, any button: held.
    virtual void BtnClickDown(QObject* /*sender*/, Qt::MouseButton /*button*/,
                              Qt::KeyboardModifiers /*shift*/, int /*x*/, int /*y*/)
    {
        Pins[0] = 1;
        Update();
    }

private:
    static bool IsPin(int pin) { return pin >= 0 && pin < NumPins; }

    std::array<int, NumPins> Pins{};
    TImage* Image = nullptr;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return SwitchInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
