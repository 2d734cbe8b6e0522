// Layout geometry and hit tests.
#include "layout_geometry.h"

#include <cmath>

namespace velostra {

TRect ChipPinStub(int index)
{
    const int left = index < PortAPinCount ? ChipPinPitchPx * index + PortALeftPx
                                           : ChipPinPitchPx * (index - PortAPinCount) + PortBLeftPx;
    return TRect{left, ChipBandHeightPx, left + ChipPinStubWidthPx, ChipPinStubBottomPx};
}

TPoint DeviceImagePosition(const TPlugin& device, TPoint imageOffset)
{
    return TPoint{device.Left - imageOffset.X, device.Top - imageOffset.Y};
}

TRect DevicePinStub(TPoint device, int pin)
{
    const int left = device.X + DevicePinPitchPx * pin;
    return TRect{left, device.Y - DevicePinStubHeightPx, left + DevicePinStubWidthPx, device.Y};
}

TPoint JoinEndPoint(TPoint device, int pin)
{
    return TPoint{device.X + DevicePinPitchPx * pin + DevicePinStubWidthPx / 2,
                  device.Y - DevicePinStubHeightPx};
}

TRect DeviceFrame(TPoint device, int width, int height, int moveIconHeight)
{
    return TRect{device.X - 1, device.Y - 1, device.X + width + 1,
                 device.Y + height + moveIconHeight + 1};
}

bool PointInRect(TPoint point, const TRect& rect)
{
    return point.X >= rect.Left && point.X <= rect.Right && point.Y >= rect.Top &&
           point.Y <= rect.Bottom;
}

int Distance(TPoint a, TPoint b)
{
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

int ChipPinAt(TPoint point)
{
    int found = -1;
    for (int index = 0; index < ChipPinCount; ++index) {
        if (PointInRect(point, ChipPinStub(index))) {
            found = index;
        }
    }
    return found;
}

int DevicePinAt(TPoint point, TPoint device, int pinCount)
{
    int found = -1;
    for (int pin = 0; pin < pinCount; ++pin) {
        if (PointInRect(point, DevicePinStub(device, pin))) {
            found = pin;
        }
    }
    return found;
}

TPluginContainer* ContainerAt(TPoint point,
                              const std::vector<std::unique_ptr<TPluginContainer>>& containers)
{
    TPluginContainer* found = nullptr;
    for (const auto& container : containers) {
        if (PointInRect(point, container->Bounds)) {
            found = container.get();
        }
    }
    return found;
}

int JoinAt(TPoint point, const std::vector<TJoin>& joins, TPoint imageOffset)
{
    int found = -1;
    for (size_t i = 0; i < joins.size(); ++i) {
        const TJoin& join = joins[i];
        const TPoint start{join.ChipPin->X, join.ChipPin->Y};
        const TPoint end = JoinEndPoint(DeviceImagePosition(*join.Plugin, imageOffset), join.Pin);
        const int detour = Distance(point, start) + Distance(point, end) - Distance(start, end);
        if (std::abs(detour) < JoinHitTolerancePx) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

} // namespace velostra
