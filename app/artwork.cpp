// Pictures drawn with QPainter so the program carries no image files of its own.
#include "artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace velostra {

namespace {
constexpr int GlyphImageCount = 4;
constexpr int PictureSizePx = 252;

// The painter's font at `pixelSize` pixels, bold or not.
void SetPainterFont(QPainter& p, int pixelSize, bool bold)
{
    QFont font = p.font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    p.setFont(font);
}

const QColor Ink{40, 40, 48};
const QColor Paper{252, 252, 246};

void DrawFolder(QPainter& p)
{
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(244, 200, 80));
    QPainterPath folder;
    folder.moveTo(2.5, 5.5);
    folder.lineTo(7.5, 5.5);
    folder.lineTo(9.5, 7.5);
    folder.lineTo(17.5, 7.5);
    folder.lineTo(17.5, 16.5);
    folder.lineTo(2.5, 16.5);
    folder.closeSubpath();
    p.drawPath(folder);
    p.setBrush(QColor(252, 222, 120));
    p.drawRect(QRectF(2.5, 9.5, 15, 7));
}

void DrawChipSymbol(QPainter& p, const QRectF& body, const QString& text)
{
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (double x = body.left() + 2; x < body.right() - 1; x += 3) {
        p.drawLine(QPointF(x, body.top() - 2), QPointF(x, body.top()));
        p.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 2));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawRoundedRect(body, 1, 1);
    SetPainterFont(p, 7, true);
    p.setPen(Qt::white);
    p.drawText(body, Qt::AlignCenter, text);
}

void DrawGlyph(QPainter& p, TToolbarGlyph glyph)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (glyph) {
    case TToolbarGlyph::OpenHex:
        DrawFolder(p);
        p.setPen(QColor(20, 60, 150));
        SetPainterFont(p, 7, true);
        p.drawText(QRectF(2, 9, 16, 8), Qt::AlignCenter, QStringLiteral("HEX"));
        break;
    case TToolbarGlyph::OpenLayout:
        DrawFolder(p);
        p.setPen(QPen(QColor(30, 110, 40), 1.5));
        p.drawLine(QPointF(6, 13), QPointF(14, 13));
        p.setBrush(QColor(30, 110, 40));
        p.drawEllipse(QPointF(6, 13), 1.5, 1.5);
        p.drawEllipse(QPointF(14, 13), 1.5, 1.5);
        break;
    case TToolbarGlyph::SaveLayout:
        p.setPen(QPen(QColor(20, 40, 90), 1));
        p.setBrush(QColor(50, 90, 170));
        p.drawRoundedRect(QRectF(3.5, 3.5, 13, 13), 1.5, 1.5);
        p.setBrush(Paper);
        p.drawRect(QRectF(6.5, 3.5, 7, 5));
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(6.5, 11.5, 7, 5));
        break;
    case TToolbarGlyph::Start: {
        p.setPen(QPen(QColor(20, 100, 30), 1));
        p.setBrush(QColor(60, 180, 70));
        QPolygonF triangle;
        triangle << QPointF(6, 4) << QPointF(16, 10) << QPointF(6, 16);
        p.drawPolygon(triangle);
        break;
    }
    case TToolbarGlyph::Step: {
        p.setPen(QPen(QColor(20, 70, 140), 1));
        p.setBrush(QColor(70, 130, 210));
        QPolygonF triangle;
        triangle << QPointF(4, 5) << QPointF(12, 10) << QPointF(4, 15);
        p.drawPolygon(triangle);
        p.drawRect(QRectF(13.5, 5, 2.5, 10));
        break;
    }
    case TToolbarGlyph::Pause:
        p.setPen(QPen(QColor(120, 90, 10), 1));
        p.setBrush(QColor(230, 180, 40));
        p.drawRect(QRectF(5.5, 4.5, 3.5, 11));
        p.drawRect(QRectF(11.5, 4.5, 3.5, 11));
        break;
    case TToolbarGlyph::Halt:
        p.setPen(QPen(QColor(130, 20, 20), 1));
        p.setBrush(QColor(210, 50, 50));
        p.drawRoundedRect(QRectF(5, 5, 10, 10), 1.5, 1.5);
        break;
    case TToolbarGlyph::Reset: {
        p.setPen(QPen(QColor(30, 90, 160), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(4.5, 4.5, 11, 11), 100 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 90, 160));
        QPolygonF head;
        head << QPointF(8, 1.5) << QPointF(13, 4.8) << QPointF(8, 8);
        p.drawPolygon(head);
        break;
    }
    case TToolbarGlyph::Ram:
        DrawChipSymbol(p, QRectF(2, 5, 16, 10), QStringLiteral("RAM"));
        break;
    case TToolbarGlyph::Eeprom:
        DrawChipSymbol(p, QRectF(2, 5, 16, 10), QStringLiteral("EE"));
        break;
    case TToolbarGlyph::Select: {
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        QPolygonF arrow;
        arrow << QPointF(5.5, 2.5) << QPointF(5.5, 16) << QPointF(9, 12.5) << QPointF(11.5, 18)
              << QPointF(13.5, 17) << QPointF(11, 11.5) << QPointF(15.5, 11.5);
        p.drawPolygon(arrow);
        break;
    }
    case TToolbarGlyph::Delete:
        p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
        break;
    case TToolbarGlyph::Join:
        p.setPen(QPen(Ink, 1.5));
        p.drawLine(QPointF(4, 15), QPointF(16, 5));
        p.setPen(Qt::NoPen);
        p.setBrush(Ink);
        p.drawRect(QRectF(2, 13, 4, 5));
        p.setBrush(QColor(200, 60, 40));
        p.drawEllipse(QPointF(16, 5), 2.5, 2.5);
        break;
    }
}

QImage GreyedOut(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int level = 130 + qGray(line[x]) / 3;
            line[x] = qRgba(level, level, level, qAlpha(line[x]) * 2 / 3);
        }
    }
    return grey;
}

void DrawChipPicture(QPainter& p, const QRectF& body, int legsPerSide)
{
    const double pitch = body.width() / legsPerSide;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 205));
    for (int i = 0; i < legsPerSide; ++i) {
        const double x = body.left() + pitch * i + pitch * 0.3;
        p.drawRect(QRectF(x, body.top() - 7, pitch * 0.4, 7));
        p.drawRect(QRectF(x, body.bottom(), pitch * 0.4, 7));
    }
    QLinearGradient shade(body.topLeft(), body.bottomLeft());
    shade.setColorAt(0, QColor(58, 58, 66));
    shade.setColorAt(1, QColor(22, 22, 28));
    p.setBrush(shade);
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(70, 70, 80));
    p.drawEllipse(QPointF(body.left() + 10, body.center().y()), 4, 4);
}

QImage Backdrop(const QString& subtitle)
{
    QImage picture(PictureSizePx, PictureSizePx, QImage::Format_RGB32);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QLinearGradient sky(0, 0, 0, PictureSizePx);
    sky.setColorAt(0, QColor(20, 48, 96));
    sky.setColorAt(1, QColor(6, 16, 40));
    p.fillRect(picture.rect(), sky);

    // A faint circuit grid.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    for (int i = 0; i < PictureSizePx; i += 12) {
        p.drawLine(i, 0, i, PictureSizePx);
        p.drawLine(0, i, PictureSizePx, i);
    }

    DrawChipPicture(p, QRectF(170, 20, 66, 26), 7);
    p.setPen(QColor(230, 230, 235));
    SetPainterFont(p, 8, true);
    p.drawText(QRectF(178, 20, 58, 26), Qt::AlignCenter, QStringLiteral("PIC16F84"));

    SetPainterFont(p, 27, true);
    p.setPen(QColor(255, 214, 90));
    p.drawText(QRect(12, 10, 140, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Velostra"));

    SetPainterFont(p, 12, false);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(14, 58, 226, 16), Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    p.setPen(QPen(QColor(255, 214, 90, 160), 1));
    p.drawLine(14, 80, 238, 80);
    return picture;
}
} // namespace

QImage ToolbarGlyphStrip(TToolbarGlyph glyph)
{
    QImage single(GlyphSizePx, GlyphSizePx, QImage::Format_ARGB32_Premultiplied);
    single.fill(Qt::transparent);
    {
        QPainter p(&single);
        DrawGlyph(p, glyph);
    }
    QImage strip(GlyphSizePx * GlyphImageCount, GlyphSizePx, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.drawImage(0, 0, single);
    p.drawImage(GlyphSizePx, 0, GreyedOut(single));
    p.drawImage(GlyphSizePx * 2 + 1, 1, single); // pressed: sunk by one pixel
    p.drawImage(GlyphSizePx * 3 + 1, 1, single); // held down
    return strip;
}

QImage SplashPicture() { return Backdrop(QStringLiteral("PIC16F84 simulator - starting")); }

QImage AboutPicture()
{
    QImage picture = Backdrop(QStringLiteral("A simulator for the PIC16F84"));
    QPainter p(&picture);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    SetPainterFont(p, 11, false);
    p.setPen(QColor(200, 215, 240));
    p.drawText(QRect(8, 150, 236, 56), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("Open a HEX program, place devices beside the chip, join their "
                              "pins to RA0-RA4 and RB0-RB7, and run it at 10 MHz down to "
                              "0.0004 MHz."));
    return picture;
}

QIcon WindowIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawChipPicture(p, QRectF(4, 9, 24, 14), 4);
    p.setPen(QColor(255, 214, 90));
    SetPainterFont(p, 11, true);
    p.drawText(QRectF(4, 9, 24, 14), Qt::AlignCenter, QStringLiteral("V"));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace velostra
