// Draws the toolbar glyphs of the bundled devices and the layout's move icon, and saves them as
// BMP files: plugins/<Id>.bmp and plugins/unknown.bmp (four 24 x 24 button images side by side:
// normal, disabled, pressed, held down) and icons/move.bmp (16 x 16).
//
// Usage: glyph_generator <plugins folder> <icons folder>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

constexpr int GlyphSide = 24;
const QColor ButtonFace(192, 192, 192); // the toolbar's silver
const QColor HeldDownFace(160, 160, 160);

using PictureFunc = std::function<void(QPainter&)>;

// A round lamp with a highlight, on two leads.
PictureFunc Led(const QColor& lit, const QColor& rim)
{
    return [lit, rim](QPainter& p) {
        p.setPen(QPen(QColor(90, 90, 90), 1.6));
        p.drawLine(QPointF(9.5, 17), QPointF(9.5, 22));
        p.drawLine(QPointF(14.5, 17), QPointF(14.5, 21));
        QRadialGradient glow(QPointF(12, 10), 11);
        glow.setColorAt(0.0, QColor(lit.red(), lit.green(), lit.blue(), 110));
        glow.setColorAt(1.0, QColor(lit.red(), lit.green(), lit.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(12, 10), 11, 11);
        QRadialGradient body(QPointF(9.5, 7.5), 9);
        body.setColorAt(0.0, Qt::white);
        body.setColorAt(0.35, lit);
        body.setColorAt(1.0, lit.darker(125));
        p.setBrush(body);
        p.setPen(QPen(rim, 1.2));
        p.drawEllipse(QPointF(12, 10), 7, 7);
    };
}

// A lever toggle in its housing, red knob thrown to the side.
void BinarySwitch(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    QLinearGradient housing(0, 14, 0, 22);
    housing.setColorAt(0.0, QColor(110, 110, 110));
    housing.setColorAt(1.0, QColor(50, 50, 50));
    p.setBrush(housing);
    p.drawRoundedRect(QRectF(3.5, 14.5, 17, 7), 2, 2);
    p.setBrush(QColor(25, 25, 25));
    p.drawEllipse(QPointF(12, 16), 3, 2);
    p.setPen(QPen(QColor(225, 225, 225), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 16), QPointF(17, 6));
    p.setPen(QPen(QColor(90, 90, 90), 0.8));
    p.drawLine(QPointF(12.9, 16.3), QPointF(17.8, 6.5));
    QRadialGradient knob(QPointF(16.5, 4.5), 4);
    knob.setColorAt(0.0, QColor(255, 170, 170));
    knob.setColorAt(1.0, QColor(200, 0, 0));
    p.setBrush(knob);
    p.setPen(QPen(QColor(110, 0, 0), 1));
    p.drawEllipse(QPointF(17.5, 5.5), 3.5, 3.5);
}

// A green push button on a coil spring above a base plate.
void SpringSwitch(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(70, 70, 70));
    p.drawRect(QRectF(3.5, 19.5, 17, 3));
    QPainterPath coil;
    coil.moveTo(12, 19);
    const double xs[] = {7, 17, 7, 17, 7, 17};
    for (int i = 0; i < 6; ++i) {
        coil.lineTo(xs[i], 18 - 1.6 * (i + 0.5));
    }
    coil.lineTo(12, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 60, 60), 1.3));
    p.drawPath(coil);
    QLinearGradient cap(0, 2, 0, 8);
    cap.setColorAt(0.0, QColor(160, 255, 160));
    cap.setColorAt(1.0, QColor(0, 150, 0));
    p.setBrush(cap);
    p.setPen(QPen(QColor(0, 80, 0), 1));
    p.drawRoundedRect(QRectF(4.5, 2.5, 15, 6), 2, 2);
}

// A dark digit face showing a lit "8." in red.
void SevenSegment(QPainter& p)
{
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(30, 30, 30));
    p.drawRoundedRect(QRectF(3.5, 0.5, 17, 23), 2, 2);
    const QColor lit(255, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(lit);
    // Horizontal and vertical bars as slim hexagons.
    auto bar = [&p](double x1, double y1, double x2, double y2) {
        QPainterPath path;
        if (x2 - x1 > y2 - y1) {
            const double my = (y1 + y2) / 2;
            path.moveTo(x1, my);
            path.lineTo(x1 + 1, y1);
            path.lineTo(x2 - 1, y1);
            path.lineTo(x2, my);
            path.lineTo(x2 - 1, y2);
            path.lineTo(x1 + 1, y2);
        } else {
            const double mx = (x1 + x2) / 2;
            path.moveTo(mx, y1);
            path.lineTo(x2, y1 + 1);
            path.lineTo(x2, y2 - 1);
            path.lineTo(mx, y2);
            path.lineTo(x1, y2 - 1);
            path.lineTo(x1, y1 + 1);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    bar(7.5, 3, 15.5, 5);    // a
    bar(15, 3.8, 17, 11.8);  // b
    bar(15, 12.2, 17, 20.2); // c
    bar(7.5, 19, 15.5, 21);  // d
    bar(6, 12.2, 8, 20.2);   // e
    bar(6, 3.8, 8, 11.8);    // f
    bar(7.5, 11, 15.5, 13);  // g
    p.drawEllipse(QPointF(18.7, 20.3), 1.1, 1.1);
}

// A ribbed knob with a white pointer, ticks around it.
void HexSwitch(QPainter& p)
{
    const QPointF centre(12, 12);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    for (int i = 0; i < 16; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(i * 22.5);
        p.drawLine(QPointF(0, -10.5), QPointF(0, i % 4 == 0 ? -8.5 : -9.5));
        p.restore();
    }
    QRadialGradient knob(QPointF(9, 9), 10);
    knob.setColorAt(0.0, QColor(150, 150, 160));
    knob.setColorAt(1.0, QColor(35, 35, 45));
    p.setBrush(knob);
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.drawEllipse(centre, 7.5, 7.5);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(16.2, 7.8));
}

// "Hz" under a square wave on a small dark display.
void FrequencyDisplay(QPainter& p)
{
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(QColor(25, 35, 25));
    p.drawRoundedRect(QRectF(0.5, 2.5, 22, 19), 2, 2);
    QPainterPath wave;
    wave.moveTo(3, 10);
    for (int x = 3; x < 21; x += 6) {
        wave.lineTo(x, 6);
        wave.lineTo(x + 3, 6);
        wave.lineTo(x + 3, 10);
        wave.lineTo(std::min(x + 6, 20), 10);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 210, 0), 1));
    p.drawPath(wave);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(QColor(120, 255, 120));
    p.drawText(QRectF(0, 10, 23, 11), Qt::AlignCenter, QStringLiteral("Hz"));
}

// A green screen in a bezel with a plotted line.
void Screen(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(0.5, 1.5, 22, 21), 3, 3);
    p.setBrush(QColor(0, 60, 0));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(3, 4, 17, 16));
    p.setPen(QColor(0, 100, 0));
    for (int x = 6; x < 20; x += 5) {
        p.drawLine(QPointF(x + 0.5, 4), QPointF(x + 0.5, 20));
    }
    for (int y = 8; y < 20; y += 5) {
        p.drawLine(QPointF(3, y + 0.5), QPointF(20, y + 0.5));
    }
    QPainterPath plot;
    plot.moveTo(3.5, 16);
    plot.cubicTo(QPointF(8, 2), QPointF(11, 20), QPointF(15, 10));
    plot.cubicTo(QPointF(17, 5), QPointF(18, 7), QPointF(19.5, 6));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(80, 255, 80), 1.4));
    p.drawPath(plot);
}

// A device of unknown kind: a blank chip body with a big question mark.
void Unknown(QPainter& p)
{
    p.setPen(QPen(QColor(70, 70, 70), 1.4));
    for (int i = 0; i < 3; ++i) {
        const double x = 7.5 + 4.5 * i;
        p.drawLine(QPointF(x, 0.5), QPointF(x, 3));
        p.drawLine(QPointF(x, 21), QPointF(x, 22.5));
    }
    p.setPen(QPen(QColor(30, 30, 70), 1));
    p.setBrush(QColor(235, 235, 245));
    p.drawRoundedRect(QRectF(2.5, 3.5, 19, 17), 2, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(16);
    p.setFont(font);
    p.setPen(QColor(20, 60, 200));
    p.drawText(QRectF(2, 3, 20, 18), Qt::AlignCenter, QStringLiteral("?"));
}

QImage DrawPicture(const PictureFunc& picture)
{
    QImage layer(GlyphSide, GlyphSide, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    picture(painter);
    return layer;
}

// The picture greyed out: a white relief one pixel down-right under a pale grey copy.
QImage Greyed(const QImage& layer)
{
    QImage silhouette = layer;
    QImage grey = layer;
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb pixel = layer.pixel(x, y);
            const int alpha = qAlpha(pixel);
            const int level = 110 + qGray(pixel) * 45 / 255;
            grey.setPixel(x, y, qPremultiply(qRgba(level, level, level, alpha)));
            silhouette.setPixel(x, y, qPremultiply(qRgba(255, 255, 255, alpha)));
        }
    }
    QImage out(layer.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawImage(1, 1, silhouette);
    painter.drawImage(0, 0, grey);
    return out;
}

// The four button images side by side: normal, disabled, pressed, held down.
QImage GlyphStrip(const PictureFunc& picture)
{
    const QImage layer = DrawPicture(picture);
    QImage strip(4 * GlyphSide, GlyphSide, QImage::Format_RGB32);
    QPainter painter(&strip);
    painter.fillRect(0, 0, 3 * GlyphSide, GlyphSide, ButtonFace);
    painter.fillRect(3 * GlyphSide, 0, GlyphSide, GlyphSide, HeldDownFace);
    painter.drawImage(0, 0, layer);
    painter.drawImage(GlyphSide, 0, Greyed(layer));
    painter.drawImage(2 * GlyphSide + 1, 1, layer);
    painter.drawImage(3 * GlyphSide + 1, 1, layer);
    return strip;
}

// A four-way move arrow, black on white (drawn opaque on the white layout).
QImage MoveIcon()
{
    QImage icon(16, 16, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(7, 3, 2, 10); // vertical shaft
    painter.drawRect(3, 7, 10, 2); // horizontal shaft
    // Arrow heads: rows widening towards the centre, pixel by pixel.
    for (int i = 0; i < 3; ++i) {
        painter.drawRect(7 - i, 1 + i, 2 + 2 * i, 1);  // up
        painter.drawRect(7 - i, 14 - i, 2 + 2 * i, 1); // down
        painter.drawRect(1 + i, 7 - i, 1, 2 + 2 * i);  // left
        painter.drawRect(14 - i, 7 - i, 1, 2 + 2 * i); // right
    }
    return icon;
}

bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "BMP")) {
        std::fprintf(stderr, "glyph_generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: glyph_generator <plugins folder> <icons folder>\n");
        return 2;
    }
    const QDir pluginsDir(QString::fromLocal8Bit(argv[1]));
    const QDir iconsDir(QString::fromLocal8Bit(argv[2]));
    if (!pluginsDir.mkpath(QStringLiteral(".")) || !iconsDir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "glyph_generator: cannot create the output folders\n");
        return 1;
    }

    const struct {
        const char* id;
        PictureFunc picture;
    } glyphs[] = {
        {"YellowLED-QVX-1.0", Led(QColor(255, 235, 0), QColor(130, 110, 0))},
        {"GreenLED-QVX-1.0", Led(QColor(40, 230, 40), QColor(0, 100, 0))},
        {"BinarySwitch-QVX-1.0", BinarySwitch},
        {"SpringSwitch-QVX-1.0", SpringSwitch},
        {"7-SegDisplay-QVX-1.0", SevenSegment},
        {"HexSwitch-QVX-1.0", HexSwitch},
        {"Freq-QVX-1.0", FrequencyDisplay},
        {"greenscreen-QVX-1.0", Screen},
        {"unknown", Unknown},
    };
    bool ok = true;
    for (const auto& glyph : glyphs) {
        ok = Save(GlyphStrip(glyph.picture), pluginsDir.filePath(QString(glyph.id) + ".bmp")) && ok;
    }
    ok = Save(MoveIcon(), iconsDir.filePath(QStringLiteral("move.bmp"))) && ok;
    return ok ? 0 : 1;
}
