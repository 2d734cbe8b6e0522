// The construction frame and drawing rules the bundled devices share: the device panel, its
// image at (1, 1), and fills and ellipses that leave out their right and bottom edges.
#pragma once

#include <QColor>

#include <vector>

class QPainter;
class QWidget;
class TImage;

namespace velostra {

// A new visible device panel of width x height on parent (its owner), opaque and raised one pixel
// like a toolkit panel so the one-pixel margin around the device's image shows a bevel.
QWidget* CreateDevicePanel(QWidget* parent, int width, int height);

// A new visible TImage on panel at (1, 1), two pixels smaller than the panel each way, entered in
// controls.
TImage* CreateDeviceImage(QWidget* panel, std::vector<QWidget*>& controls);

// Fills (x1, y1) to (x2, y2) with colour; the right and bottom edges are excluded.
void FillBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& colour);

// Ellipse bounded by (x1, y1) to (x2, y2), right and bottom edges excluded, filled with brush and
// outlined with a one-pixel black pen.
void EllipseBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& brush);

// The colour pair a device picks from by a pin or state value: 0 selects Off, anything else On.
struct TwoColours {
    QColor Off;
    QColor On;
    constexpr const QColor& For(int value) const { return value == 0 ? Off : On; }
};

} // namespace velostra
