// TDevice: what every bundled device does alike. It builds the device's panel and control list,
// holds one Pins element per pin and implements the pin count, range-checked pin access and
// MoveTo. It declares no virtual function of its own, so a device's own virtuals follow the five
// TPlugin slots in order.
#pragma once

#include "device_frame.h"
#include "plugin_api.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <utility>

namespace velostra {

template <int PinCount> class TDevice : public TPlugin {
    static_assert(PinCount > 0, "a device has at least one pin");

public:
    int GetNumPins() override { return PinCount; }

    // Pins outside 0..PinCount-1 read 0.
    int GetPin(int pin) override { return IsPin(pin) ? Pins[Index(pin)] : 0; }

    // Writes to pins outside 0..PinCount-1 are ignored.
    void SetPin(int pin, int value) override
    {
        if (IsPin(pin)) {
            Pins[Index(pin)] = value;
        }
    }

    void MoveTo(int x, int y) override
    {
        Left = x;
        Top = y;
        Panel->move(Left, Top);
    }

protected:
    // The frame every device starts from: its size and strings, a visible width x height panel on
    // parent at (0, 0) and an empty control list. The device then adds its controls and calls
    // Update.
    TDevice(TWinControl* parent, int width, int height, TPlugInfo info)
    {
        Width = width;
        Height = height;
        Info = std::move(info);
        Panel = CreateDevicePanel(parent, Width, Height);
        ControlList = new TList();
    }

    static constexpr bool IsPin(int pin) { return pin >= 0 && pin < PinCount; }
    static constexpr std::size_t Index(int pin) { return static_cast<std::size_t>(pin); }

    std::array<int, PinCount> Pins{};
};

} // namespace velostra
