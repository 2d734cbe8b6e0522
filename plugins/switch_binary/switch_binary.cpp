// Binary switch: a latching key that flips its pin on every click (any mouse button, released
// anywhere on the key).
//
//   pin 0  out  0 = up, 1 = down
#include "key_switch_device.h"
#include "plugin_api.h"

namespace {

constexpr velostra::TwoColours KeyColours{QColor(128, 0, 0), QColor(255, 0, 0)};

TPlugInfo SwitchInfo()
{
    return {"Binary Switch", "BinarySwitch-QVX-1.0", "BinarySwitch. Up=0. Down=1."};
}

// The state after a click: 0 and 1 swap.
constexpr int Toggled(int state) { return state ^ 1; }

class TTestPlugin : public velostra::TKeySwitch {
public:
    explicit TTestPlugin(TWinControl* parent) : TKeySwitch(parent, SwitchInfo(), KeyColours)
    {
        Image->OnMouseUp = KeyHandler(&TTestPlugin::BtnClick);
        Update();
    }

    // Mouse-up on the key: every button toggles, wherever it is released.
    virtual void BtnClick(QObject* /*sender*/, Qt::MouseButton /*button*/,
                          Qt::KeyboardModifiers /*shift*/, int /*x*/, int /*y*/)
    {
        Pins[0] = Toggled(Pins[0]);
        Update();
    }
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return SwitchInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
