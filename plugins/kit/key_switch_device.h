// TKeySwitch: the device both one-pin switches are: a key picture filling the device's image,
// drawn from pin 0 in the switch's colours. Each switch adds only its mouse handling.
#pragma once

#include "device.h"
#include "key_switch.h"
#include "timage.h"

#include <QMouseEvent>

#include <utility>

namespace velostra {

class TKeySwitch : public TDevice<1> {
public:
    void Update() override { Draw(); }

    // The key, raised for pin 0 = 0 and pressed otherwise.
    virtual void Draw()
    {
        DrawKeySwitch(Image->Canvas(), Pins[0], Colours);
        Image->update();
    }

protected:
    static constexpr int DeviceWidth = 25;
    static constexpr int DeviceHeight = 25;

    // The frame and the key image; the switch then connects its mouse handlers and calls Update.
    TKeySwitch(TWinControl* parent, TPlugInfo info, const TwoColours& colours)
        : TDevice(parent, DeviceWidth, DeviceHeight, std::move(info)), Colours(colours)
    {
        Image = CreateDeviceImage(Panel, *ControlList);
    }

    // A mouse handler for the key image that calls the switch's click handler with the image as
    // sender, the button, the modifier keys and the position in the image.
    template <typename Device>
    TImage::MouseHandler KeyHandler(void (Device::*handler)(QObject*, Qt::MouseButton,
                                                            Qt::KeyboardModifiers, int, int))
    {
        auto* device = static_cast<Device*>(this);
        TImage* sender = Image;
        return [device, handler, sender](QMouseEvent* event) {
            const QPoint at = event->position().toPoint();
            (device->*handler)(sender, event->button(), event->modifiers(), at.x(), at.y());
        };
    }

    TImage* Image = nullptr;

private:
    TwoColours Colours;
};

} // namespace velostra
