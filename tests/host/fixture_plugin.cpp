// A minimal device for the discovery tests: one pin that echoes what the chip drives. Built
// twice with different FIXTURE_NAME / FIXTURE_ID.
#include "plugin_api.h"

#include <QWidget>

namespace {
class TFixtureDevice : public TPlugin {
public:
    explicit TFixtureDevice(TWinControl* parent)
    {
        Info = GetPluginInfo();
        Panel = new QWidget(parent);
        ControlList = new TList();
        Width = 20;
        Height = 20;
        Panel->resize(Width, Height);
    }
    int GetNumPins() override { return 1; }
    void Update() override {}
    int GetPin(int) override { return Level; }
    void SetPin(int, int value) override { Level = value; }
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(x, y);
    }

private:
    int Level = 0;
};
} // namespace

TPlugInfo GetPluginInfo()
{
    return TPlugInfo{FIXTURE_NAME, FIXTURE_ID, "fixture device, pin 0 echoes its input"};
}

TPlugin* CreatePluginObject(TWinControl* parent) { return new TFixtureDevice(parent); }
