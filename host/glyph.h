// Toolbar glyphs: a bitmap strip of four images side by side (normal, disabled, pressed, held
// down) turned into the icon modes of a flat tool button.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

namespace velostra {

// Reads a bitmap file; throws std::runtime_error naming the file when it is missing or unreadable.
QImage LoadBitmapFile(const QString& path);

// One of the four images of a glyph strip (0 normal, 1 disabled, 2 pressed, 3 held down).
QImage GlyphImage(const QImage& strip, int image);

// Normal -> Normal/Off, disabled -> Disabled, pressed -> Active/Off (the pointer is on it),
// held down -> Selected and every On state.
QIcon GlyphIcon(const QImage& strip);

} // namespace velostra
