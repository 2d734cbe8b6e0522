// A device for layout tests that need no panel: an Id, a pin count and a size.
#pragma once

#include "plugin_api.h"

#include <string>

class TLayoutFakeDevice : public TPlugin {
public:
    TLayoutFakeDevice(std::string id, int pinCount, int width = 20, int height = 20)
        : PinCount(pinCount)
    {
        Info.Id = std::move(id);
        Width = width;
        Height = height;
    }
    int GetNumPins() override { return PinCount; }
    void Update() override {}
    int GetPin(int) override { return 0; }
    void SetPin(int, int) override {}
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
    }

private:
    int PinCount = 1;
};
