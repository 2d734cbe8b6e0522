// Glyph strips for the toolbar buttons.
#include "glyph.h"

#include <QFileInfo>
#include <QPixmap>

#include <stdexcept>

namespace velostra {

namespace {
constexpr int GlyphImageCount = 4;
}

QImage LoadBitmapFile(const QString& path)
{
    QImage image;
    if (!QFileInfo(path).isFile() || !image.load(path)) {
        throw std::runtime_error("Cannot load bitmap '" + path.toStdString() + "'");
    }
    return image;
}

QImage GlyphImage(const QImage& strip, int image)
{
    const int width = strip.width() / GlyphImageCount;
    return strip.copy(image * width, 0, width, strip.height());
}

QIcon GlyphIcon(const QImage& strip)
{
    QIcon icon;
    const QPixmap normal = QPixmap::fromImage(GlyphImage(strip, 0));
    const QPixmap disabled = QPixmap::fromImage(GlyphImage(strip, 1));
    const QPixmap pressed = QPixmap::fromImage(GlyphImage(strip, 2));
    const QPixmap down = QPixmap::fromImage(GlyphImage(strip, 3));
    icon.addPixmap(normal, QIcon::Normal, QIcon::Off);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::Off);
    icon.addPixmap(disabled, QIcon::Disabled, QIcon::On);
    icon.addPixmap(pressed, QIcon::Active, QIcon::Off);
    icon.addPixmap(down, QIcon::Selected, QIcon::Off);
    icon.addPixmap(down, QIcon::Selected, QIcon::On);
    icon.addPixmap(down, QIcon::Normal, QIcon::On);
    icon.addPixmap(down, QIcon::Active, QIcon::On);
    return icon;
}

} // namespace velostra
