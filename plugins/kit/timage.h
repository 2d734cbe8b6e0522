// TImage: a widget that owns a QImage canvas, which a device paints with QPainter, and shows it
// unscaled. Mouse presses and releases are handed to optional callbacks.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class TImage : public QWidget {
public:
    using MouseHandler = std::function<void(QMouseEvent*)>;

    explicit TImage(QWidget* parent);

    // Sets position and size; the canvas is resized to the new size, filled black.
    void SetBounds(int left, int top, int width, int height);
    QImage& Canvas() { return CanvasImage; }
    const QImage& Canvas() const { return CanvasImage; }

    MouseHandler OnMouseDown;
    MouseHandler OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage CanvasImage;
};
