// The layout image: a widget showing a bitmap of its own size, on which the chip, the devices'
// pin stubs and frames and the joins are drawn. Mouse presses, moves and releases are handed to
// optional callbacks in image coordinates.
#pragma once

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

} // namespace velostra
