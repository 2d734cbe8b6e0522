// The layout image widget and the chip drawing.
#include "layout_image.h"

#include <QFont>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace velostra {

namespace {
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
// A rectangle filled as the canvas fills: the right and bottom edges are left out.
void FillRect(QPainter& painter, const TRect& rect, const QColor& color)
{
    painter.fillRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, color);
}

// A 1-pixel frame just inside the rectangle, right and bottom edges left out like a fill.
void FrameRect(QPainter& painter, const TRect& rect, const QColor& color)
{
    const int right = rect.Right - 1;
    const int bottom = rect.Bottom - 1;
    painter.fillRect(rect.Left, rect.Top, right - rect.Left + 1, 1, color);
    painter.fillRect(rect.Left, bottom, right - rect.Left + 1, 1, color);
    painter.fillRect(rect.Left, rect.Top, 1, bottom - rect.Top + 1, color);
    painter.fillRect(right, rect.Top, 1, bottom - rect.Top + 1, color);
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
    painter.fillRect(0, 0, width, ChipBandHeightPx, Qt::black);

    const QFont nameFont = ArialFont(16);
    const QString chipName = QStringLiteral("PIC16F84");
    DrawText(painter, width - QFontMetrics(nameFont).horizontalAdvance(chipName) - 5, 1, chipName,
             nameFont, Qt::white, Qt::black);

    const QFont portFont = ArialFont(12);
    const int portTop = ChipBandHeightPx - QFontMetrics(portFont).height();
    DrawText(painter, PortALeftPx, portTop, QStringLiteral("PORTA"), portFont, Qt::white,
             Qt::black);
    DrawText(painter, PortBLeftPx, portTop, QStringLiteral("PORTB"), portFont, Qt::white,
             Qt::black);

    // RA0-RA4 then RB0-RB7, each stub followed by its label.
    const QFont pinFont = ArialFont(8);
    for (int index = 0; index < ChipPinCount; ++index) {
        const TRect stub = ChipPinStub(index);
        FillRect(painter, stub, Qt::black);
        const QString label = QString::fromLatin1(ChipPinName(index));
        DrawText(painter, stub.Left + 1, ChipBandHeightPx, label, pinFont, Qt::white, Qt::black);
    }
}

void DrawDevices(QImage& bitmap, const std::vector<std::unique_ptr<TPlugin>>& devices,
                 const std::vector<std::unique_ptr<TPluginContainer>>& containers,
                 const TPluginContainer* moving, TPoint imageOffset, const QImage& moveIcon)
{
    // The icon is copied as it is, colour for colour, whatever alpha a supplied file carries.
    const QImage opaqueIcon =
        moveIcon.hasAlphaChannel() ? moveIcon.convertToFormat(QImage::Format_RGB32) : moveIcon;
    QPainter painter(&bitmap);
    for (size_t k = 0; k < devices.size() && k < containers.size(); ++k) {
        if (containers[k].get() == moving) {
            continue;
        }
        TPlugin& device = *devices[k];
        const TPoint at = DeviceImagePosition(device, imageOffset);
        const int pinCount = device.GetNumPins();
        FillRect(painter,
                 TRect{at.X, at.Y - DevicePinBarHeightPx, at.X + DevicePinPitchPx * pinCount, at.Y},
                 Qt::black);
        for (int pin = 0; pin < pinCount; ++pin) {
            FillRect(painter, DevicePinStub(at, pin), Qt::black);
        }
        FrameRect(painter, containers[k]->Bounds, Qt::black);
        painter.drawImage(at.X, at.Y + device.Height, opaqueIcon);
    }
}

void DrawJoins(QImage& bitmap, const std::vector<TJoin>& joins, TPoint imageOffset)
{
    for (const TJoin& join : joins) {
        DrawLine(bitmap, TPoint{join.ChipPin->X, join.ChipPin->Y},
                 JoinEndPoint(DeviceImagePosition(*join.Plugin, imageOffset), join.Pin));
    }
}

void DrawLine(QImage& bitmap, TPoint from, TPoint to)
{
    // The painter clips; the end pixel is put back as it was, as the canvas leaves it out.
    const bool endInside = bitmap.valid(to.X, to.Y);
    const QRgb endPixel = endInside ? bitmap.pixel(to.X, to.Y) : 0;
    {
        QPainter painter(&bitmap);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(from.X, from.Y, to.X, to.Y);
    }
    if (endInside) {
        bitmap.setPixel(to.X, to.Y, endPixel);
    }
}

} // namespace velostra
