// The program's own pictures, drawn in code: the glyph strips of the fixed toolbar buttons, the
// splash and About pictures and the window icon.
#pragma once

#include <QIcon>
#include <QImage>

namespace velostra {

enum class TToolbarGlyph {
    OpenHex,
    OpenLayout,
    SaveLayout,
    Start,
    Step,
    Pause,
    Halt,
    Reset,
    Ram,
    Eeprom,
    Select,
    Delete,
    Join,
};

inline constexpr int GlyphSizePx = 20;

// A strip of four GlyphSizePx images: normal, disabled, pressed, held down.
QImage ToolbarGlyphStrip(TToolbarGlyph glyph);
// The 252 x 252 pictures behind the splash window and the About box.
QImage SplashPicture();
QImage AboutPicture();
QIcon WindowIcon();

} // namespace velostra
