// TImage: a QImage canvas shown 1:1 in a widget.
#include "timage.h"

#include <QPainter>

// Qt skips erasing the background before paintEvent, because the canvas drawn at (0, 0) covers the
// widget once SetBounds has sized it.
TImage::TImage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void TImage::SetBounds(int left, int top, int width, int height)
{
    setGeometry(left, top, width, height);
    // Replaces the old canvas and its picture, so the device must draw again after a resize.
    CanvasImage = QImage(width, height, QImage::Format_RGB32);
    CanvasImage.fill(Qt::black);
}

void TImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, CanvasImage);
}

void TImage::mousePressEvent(QMouseEvent* event)
{
    // With no handler set, the press is ignored.
    if (OnMouseDown) {
        OnMouseDown(event);
    }
}

void TImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp) {
        OnMouseUp(event);
    }
}
