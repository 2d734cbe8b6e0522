// Binary switch: a latching key that flips its pin on every click (any mouse button, released
// anywhere on the key).
//
//   pin 0  out  0 = up, 1 = down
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
constexpr velostra::TwoColours KeyColours{QColor(128, 0, 0), QColor(255, 0, 0)};

TPlugInfo SwitchInfo()
{
    return {"Binary Switch", "BinarySwitch-QVX-1.0", "BinarySwitch. Up=0. Down=1."};
}

// The state after a click: 0 and 1 swap.
constexpr int Toggled(int state) { return state ^ 1; }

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
            BtnClick(Image, event->button(), event->modifiers(), at.x(), at.y());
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

    // Mouse-up on the key: every button toggles, wherever it is released.
    virtual void BtnClick(QObject* /*sender*/, Qt::MouseButton /*button*/,
                          Qt::KeyboardModifiers /*shift*/, int /*x*/, int /*y*/)
    {
        Pins[0] = Toggled(Pins[0]);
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
