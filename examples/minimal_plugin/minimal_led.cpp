// A minimal Velostra device: one red LED showing the level of its pin.
//
//   pin 0  in   1 = lit, 0 = dark
#include <velostra/plugin_api.h>

#include <QFrame>

namespace {

const TPlugInfo LedInfo{"Minimal LED", "MinimalLED-Example-1.0", "Red LED. Pin 0. 1=On, 0=Off."};

class TTestPlugin : public TPlugin {
public:
    explicit TTestPlugin(TWinControl* parent)
    {
        Info = LedInfo;
        Width = 20; // the device alone: the window adds its move strip below
        Height = 20;
        Panel = new QFrame(parent);
        Panel->resize(Width, Height);
        ControlList = new TList();
        Lamp = new QFrame(Panel);
        Lamp->setGeometry(2, 2, Width - 4, Height - 4);
        ControlList->push_back(Lamp); // every control made on the panel, each once
        Lamp->show();                 // made after the window is on screen: hidden until shown
        Panel->show();
        Update();
    }

    int GetNumPins() override { return 1; }
    void Update() override
    {
        Lamp->setStyleSheet(Level != 0 ? "background: red" : "background: #500000");
    }
    int GetPin(int) override { return Level; }
    void SetPin(int, int value) override { Level = value; }
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(x, y);
    }

private:
    QFrame* Lamp = nullptr;
    int Level = 0;
};

} // namespace

VELOSTRA_PLUGIN_EXPORT TPlugInfo GetPluginInfo() { return LedInfo; }

VELOSTRA_PLUGIN_EXPORT TPlugin* CreatePluginObject(TWinControl* parent)
{
    return new TTestPlugin(parent);
}
