// The layout image: a widget showing a bitmap of its own size, on which the chip, the devices'
// pin stubs and frames and the joins are drawn. Mouse presses, moves and releases are handed to
// optional callbacks in image coordinates.
#pragma once

#include "layout_geometry.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QMouseEvent;

namespace velostra {

class TLayoutImage : public QWidget {
public:
    using MouseHandler = std::function<void(QMouseEvent* event)>;

    explicit TLayoutImage(QWidget* parent);

    // Resizes the widget and its bitmap; the new bitmap starts white.
    void ResizeBitmap(int width, int height);
    QImage& Bitmap() { return LayoutBitmap; }
    const QImage& Bitmap() const { return LayoutBitmap; }

    MouseHandler OnMouseDown;
    MouseHandler OnMouseMove;
    MouseHandler OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage LayoutBitmap;
};

// The chip band across the top of the layout: background, band, chip name, port labels and the
// 13 pin stubs RA0-RA4, RB0-RB7 with their labels.
void DrawChip(QImage& bitmap);

// For each device, skipping the one in `moving`: its pin bar, its pin stubs, its frame (entry k
// of `containers` for device k) and the move icon under its panel. `imageOffset` is the image's
// position inside the parent of the device panels.
void DrawDevices(QImage& bitmap, const std::vector<std::unique_ptr<TPlugin>>& devices,
                 const std::vector<std::unique_ptr<TPluginContainer>>& containers,
                 const TPluginContainer* moving, TPoint imageOffset, const QImage& moveIcon);

// One line per join, from its chip pin's anchor to the top centre of its device pin stub.
void DrawJoins(QImage& bitmap, const std::vector<TJoin>& joins, TPoint imageOffset);

// A black 1-pixel line from `from` up to, but not including, `to`, clipped to the bitmap.
void DrawLine(QImage& bitmap, TPoint from, TPoint to);

} // namespace velostra
