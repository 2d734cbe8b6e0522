// A device that writes every GetPin, SetPin and Update call into a shared log, for comparing
// propagation against a golden call sequence. GetPin answers from Inputs.
#pragma once

#include "plugin_api.h"

#include <string>
#include <vector>

class TLoggingDevice : public TPlugin {
public:
    TLoggingDevice(std::string name, std::string& log, int pinCount = 1)
        : Inputs(static_cast<size_t>(pinCount), 0), Name(std::move(name)), Log(log)
    {
    }
    int GetNumPins() override { return static_cast<int>(Inputs.size()); }
    void Update() override { Log += Name + ".Update "; }
    int GetPin(int pin) override
    {
        const int level = Inputs.at(static_cast<size_t>(pin));
        Log += Name + ".GetPin(" + std::to_string(pin) + ")=" + std::to_string(level) + " ";
        return level;
    }
    void SetPin(int pin, int value) override
    {
        Log += Name + ".SetPin(" + std::to_string(pin) + "," + std::to_string(value) + ") ";
    }
    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
    }

    std::vector<int> Inputs;

private:
    std::string Name;
    std::string& Log;
};
