// The plotting screen's pen arithmetic on plain values: which command a pin gives, where a step
// takes the pen, and the pixels a line covers.
#pragma once

#include <cstdlib>
#include <limits>

namespace velostra::screen {

constexpr int NumPins = 6;

enum class PenCommand { Left, Right, Up, Down, TogglePen, ClearAndCentre };

// Pins 0-5 in order: left, right, up, down, pen up/down, clear.
inline PenCommand CommandOfPin(int pin)
{
    constexpr PenCommand Commands[NumPins] = {PenCommand::Left,      PenCommand::Right,
                                              PenCommand::Up,        PenCommand::Down,
                                              PenCommand::TogglePen, PenCommand::ClearAndCentre};
    return Commands[pin];
}

struct PenPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const PenPoint&) const = default;
};

// One pixel in the command's direction; the pen is not limited to the image, only kept from
// overflowing at the int limits, where it stays put.
inline PenPoint Stepped(PenPoint point, PenCommand command)
{
    constexpr int Lowest = std::numeric_limits<int>::min();
    constexpr int Highest = std::numeric_limits<int>::max();
    switch (command) {
    case PenCommand::Left:
        point.X -= point.X > Lowest ? 1 : 0;
        break;
    case PenCommand::Right:
        point.X += point.X < Highest ? 1 : 0;
        break;
    case PenCommand::Up:
        point.Y -= point.Y > Lowest ? 1 : 0;
        break;
    case PenCommand::Down:
        point.Y += point.Y < Highest ? 1 : 0;
        break;
    default:
        break;
    }
    return point;
}

// Calls visit(PenPoint) for each pixel of a one-pixel line from `from` to `to`, excluding `to`
// itself (Bresenham). Nothing is allocated: the screen draws a step after every pin change.
template <typename Visit> void ForEachLinePixel(PenPoint from, PenPoint to, Visit&& visit)
{
    const int dx = std::abs(to.X - from.X);
    const int dy = -std::abs(to.Y - from.Y);
    const int sx = from.X < to.X ? 1 : -1;
    const int sy = from.Y < to.Y ? 1 : -1;
    int error = dx + dy;
    PenPoint point = from;
    while (!(point == to)) {
        visit(point);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            point.X += sx;
        }
        if (twice <= dx) {
            error += dx;
            point.Y += sy;
        }
    }
}

} // namespace velostra::screen
