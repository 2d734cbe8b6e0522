// The records of a layout: the chip's 13 pins, the frames of placed devices and the joins
// (wires) from a chip pin to a device pin. Plain data, no Qt.
#pragma once

#include "pic_pins.h"
#include "plugin_api.h"

#include <array>
#include <memory>
#include <vector>

// Chip pin indexes: 0-4 are RA0-RA4 (PORTA bits 0-4), 5-12 are RB0-RB7 (PORTB bits 0-7).
using velostra::ChipPinCount;

// One chip pin on the layout: where join lines start, and which port bit it is.
struct TChipPin {
    int X = 0;
    int Y = 0;
    int Index = 0;
};

// A rectangle given by its four edges; hit tests include all four.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A placed device as the layout sees it: its frame (panel, move icon and a 1-pixel margin) and
// the device. The container does not own the device.
struct TPluginContainer {
    TRect Bounds;
    TPlugin* Plugin = nullptr;
};

// One wire from a chip pin to pin `Pin` of a placed device.
struct TJoin {
    TChipPin* ChipPin = nullptr;
    TPlugin* Plugin = nullptr;
    int Pin = 0;
};

namespace velostra {

// The 13 chip pins in index order, anchored at the centres of the drawn pin stubs.
std::array<TChipPin, ChipPinCount> MakeChipPins();

} // namespace velostra
