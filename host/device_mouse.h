// A mouse button going down or up on a device's panel, as the engine reports it to run observers
// (a scenario recorder). Plain values, no Qt.
#pragma once

namespace velostra {

enum class TMouseButton { Left, Right, Middle };

struct TDeviceMouse {
    long long Id = 0; // the engine's number for this event, counting from 1
    int Device = -1;  // the device's place in the engine's device list
    int X = 0;        // the point in the panel's coordinates
    int Y = 0;
    TMouseButton Button = TMouseButton::Left;
    bool Press = true; // a press (a double click counts as one) or a release
};

} // namespace velostra
