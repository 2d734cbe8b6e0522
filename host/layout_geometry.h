// Where things lie on the layout image: the chip's pin stubs, the devices' pin stubs and frames,
// the join lines, and the hit tests over them. Coordinates are image pixels, (0, 0) top left.
// Hit tests include all four edges of a rectangle and scan a whole list: the last match wins.
#pragma once

#include "layout_records.h"
#include "pic_pins.h"

#include <memory>
#include <vector>

namespace velostra {

struct TPoint {
    int X = 0;
    int Y = 0;
};

// Chip band and pin stubs across the top of the image.
inline constexpr int ChipBandHeightPx = 40;
inline constexpr int ChipPinStubBottomPx = 60;
inline constexpr int ChipPinPitchPx = 30;
inline constexpr int ChipPinStubWidthPx = 25;
inline constexpr int PortALeftPx = 30;
inline constexpr int PortBLeftPx = 230;

// Device pin stubs sit in a row on top of the device panel.
inline constexpr int DevicePinPitchPx = 15;
inline constexpr int DevicePinStubWidthPx = 10;
inline constexpr int DevicePinStubHeightPx = 10;
inline constexpr int DevicePinBarHeightPx = 2;

// JoinAt: a point is on a line when it lies less than this far off the straight path.
inline constexpr int JoinHitTolerancePx = 2;

// The stub of chip pin 0-12 (RA0-RA4, RB0-RB7).
TRect ChipPinStub(int index);

// A device's panel top-left corner in image coordinates: its Left/Top minus the image's offset
// inside the layout group box.
TPoint DeviceImagePosition(const TPlugin& device, TPoint imageOffset);

// Stub `pin` of a device whose panel's top-left corner is `device` (image coordinates).
TRect DevicePinStub(TPoint device, int pin);

// Where a join line ends: the top centre of its device pin stub.
TPoint JoinEndPoint(TPoint device, int pin);

// The frame of a device at image position `device`: the panel, the move icon under it and a
// 1-pixel margin.
TRect DeviceFrame(TPoint device, int width, int height, int moveIconHeight);

bool PointInRect(TPoint point, const TRect& rect);

// Euclidean distance, truncated toward zero.
int Distance(TPoint a, TPoint b);

// The chip pin index 0-12 whose stub holds the point, or -1.
int ChipPinAt(TPoint point);

// The pin of `device` (image position, `pinCount` pins) whose stub holds the point, or -1.
int DevicePinAt(TPoint point, TPoint device, int pinCount);

// The container whose frame holds the point, or null.
TPluginContainer* ContainerAt(TPoint point,
                              const std::vector<std::unique_ptr<TPluginContainer>>& containers);

// The position in `joins` of the join whose line passes through the point, or -1.
int JoinAt(TPoint point, const std::vector<TJoin>& joins, TPoint imageOffset);

} // namespace velostra
