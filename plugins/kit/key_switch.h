// The picture both one-pin switches show: a key cap on a stem above a base plate, raised for
// state 0 and pressed 5 pixels lower for any other state.
#pragma once

#include "device_frame.h"

class QImage;

namespace velostra {

// Top of the key cap: 2 raised, 7 pressed.
constexpr int KeyCapTop(int state) { return state == 0 ? 2 : 7; }

// Redraws canvas: black, then cap, stem and plate in colours.For(state). No outline.
void DrawKeySwitch(QImage& canvas, int state, const TwoColours& colours);

} // namespace velostra
