// Glyph strips for the toolbar buttons.
#include "glyph.h"

#include <QFile>
#include <QFileInfo>
#include <QPixmap>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace velostra {

namespace {
constexpr int GlyphImageCount = 4;
constexpr qint64 MaxBitmapFileBytes = 16 * 1024 * 1024; // a toolbar glyph takes a few KB

// BMP compression kinds whose pixel data size follows from width, height and depth.
constexpr std::uint32_t BmpRgb = 0;
constexpr std::uint32_t BmpBitfields = 3;
constexpr std::uint32_t BmpAlphaBitfields = 6;
constexpr std::uint32_t BmpCoreHeaderBytes = 12; // OS/2 BITMAPCOREHEADER

std::uint32_t LittleEndian(const QByteArray& bytes, int at, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    }
    return value;
}

// False for a BMP file that ends before its pixel data does; the toolkit would load it anyway
// and leave the missing rows as whatever memory held. Other formats and headers the toolkit
// rejects on its own pass through.
bool BitmapDataComplete(const QByteArray& bytes)
{
    constexpr int InfoHeaderAt = 14;
    if (bytes.size() < InfoHeaderAt + 16 || !bytes.startsWith("BM")) {
        return true;
    }
    const std::uint32_t pixelsAt = LittleEndian(bytes, 10, 4);
    const std::uint32_t headerBytes = LittleEndian(bytes, InfoHeaderAt, 4);
    long long width = 0;
    long long height = 0;
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = BmpRgb;
    std::uint32_t imageBytes = 0;
    if (headerBytes == BmpCoreHeaderBytes) {
        width = LittleEndian(bytes, 18, 2);
        height = LittleEndian(bytes, 20, 2);
        bitsPerPixel = LittleEndian(bytes, 24, 2);
    } else {
        if (bytes.size() < InfoHeaderAt + 24) {
            return true;
        }
        width = static_cast<std::int32_t>(LittleEndian(bytes, 18, 4));
        height = std::llabs(static_cast<std::int32_t>(LittleEndian(bytes, 22, 4)));
        bitsPerPixel = LittleEndian(bytes, 28, 2);
        compression = LittleEndian(bytes, 30, 4);
        imageBytes = LittleEndian(bytes, 34, 4);
    }
    long long needed = 0;
    if (compression == BmpRgb || compression == BmpBitfields || compression == BmpAlphaBitfields) {
        if (width <= 0 || bitsPerPixel == 0) {
            return true;
        }
        const long long rowBytes = (width * bitsPerPixel + 31) / 32 * 4;
        needed = rowBytes * height;
    } else {
        needed = imageBytes; // run-length data: the header gives its size
    }
    return static_cast<long long>(pixelsAt) + needed <= bytes.size();
}
} // namespace

QImage LoadBitmapFile(const QString& path)
{
    QImage image;
    QFile file(path);
    bool loaded = false;
    if (QFileInfo(path).isFile() && file.size() <= MaxBitmapFileBytes &&
        file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(MaxBitmapFileBytes + 1);
        loaded = bytes.size() <= MaxBitmapFileBytes && BitmapDataComplete(bytes) &&
                 image.loadFromData(bytes);
    }
    if (!loaded) {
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
