// Spring switch: a push button whose pin is 1 only while a mouse button is held down on it.
//
//   pin 0  out  0 = up (released), 1 = down (held)
#include "key_switch_device.h"
#include "plugin_api.h"

namespace {

constexpr velostra::TwoColours KeyColours{QColor(0, 128, 0), QColor(0, 255, 0)};

TPlugInfo SwitchInfo()
{
    return {"Spring Switch", "SpringSwitch-QVX-1.0", "Spring Switch. 0=Up. 1=Down."};
}

class TTestPlugin : public velostra::TKeySwitch {
public:
    explicit TTestPlugin(TWinControl* parent) : TKeySwitch(parent, SwitchInfo(), KeyColours)
    {
        Image->OnMouseUp = KeyHandler(&TTestPlugin::BtnClickUp);
        Image->OnMouseDown = KeyHandler(&TTestPlugin::BtnClickDown);
        Update();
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
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return SwitchInfo(); }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
