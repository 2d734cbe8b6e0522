// The layout image widget and the chip drawing.
#include "layout_image.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace velostra {

namespace {
constexpr int ChipBandHeight = 40;
constexpr int PinStubBottom = 60;
constexpr int PortAPinCount = 5;
constexpr int PortBPinCount = 8;
constexpr int PinPitch = 30;
constexpr int PortALeft = 30;
constexpr int PortBLeft = 230;
constexpr int PinStubWidth = 25;

// Text drawn with the brush colour as its background, as the canvas does.
void DrawText(QPainter& painter, int left, int top, const QString& text, const QFont& font,
              const QColor& color, const QColor& background)
{
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const QRect box(left, top, metrics.horizontalAdvance(text), metrics.height());
    painter.fillRect(box, background);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
}

QFont ArialFont(int pointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(pointSize);
    return font;
}
} // namespace

TLayoutImage::TLayoutImage(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void TLayoutImage::ResizeBitmap(int width, int height)
{
    resize(width, height);
    LayoutBitmap = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    LayoutBitmap.fill(Qt::white);
}

void TLayoutImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, LayoutBitmap);
}

void TLayoutImage::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown) {
        OnMouseDown(event);
    }
}

void TLayoutImage::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        OnMouseMove(event);
    }
}

void TLayoutImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (OnMouseUp) {
        OnMouseUp(event);
    }
}

void DrawChip(QImage& bitmap)
{
    QPainter painter(&bitmap);
    const int width = bitmap.width();
    painter.fillRect(0, 0, width, bitmap.height(), Qt::white);
    painter.fillRect(0, 0, width, ChipBandHeight, Qt::black);

    const QFont nameFont = ArialFont(16);
    const QString chipName = QStringLiteral("PIC16F84");
    DrawText(painter, width - QFontMetrics(nameFont).horizontalAdvance(chipName) - 5, 1, chipName,
             nameFont, Qt::white, Qt::black);

    const QFont portFont = ArialFont(12);
    const int portTop = ChipBandHeight - QFontMetrics(portFont).height();
    DrawText(painter, PortALeft, portTop, QStringLiteral("PORTA"), portFont, Qt::white, Qt::black);
    DrawText(painter, PortBLeft, portTop, QStringLiteral("PORTB"), portFont, Qt::white, Qt::black);

    const QFont pinFont = ArialFont(8);
    const auto drawPin = [&](int left, const QString& label) {
        painter.fillRect(
            QRect(QPoint(left, ChipBandHeight), QPoint(left + PinStubWidth - 1, PinStubBottom - 1)),
            Qt::black);
        DrawText(painter, left + 1, ChipBandHeight, label, pinFont, Qt::white, Qt::black);
    };
    for (int i = 0; i < PortAPinCount; ++i) {
        drawPin(PinPitch * i + PortALeft, "RA" + QString::number(i));
    }
    for (int j = 0; j < PortBPinCount; ++j) {
        drawPin(PinPitch * j + PortBLeft, "RB" + QString::number(j));
    }
}

} // namespace velostra
