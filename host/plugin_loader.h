// Plug-in discovery: every library in plugins/ (relative to the current directory) is loaded by
// path, its two entry points bound, and reported as a splash line and a toolbar glyph.
#pragma once

#include "plugin_api.h"

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace velostra {

inline constexpr const char* PluginFolder = "plugins";
inline constexpr const char* PluginPattern = "*.so";
inline constexpr const char* UnknownGlyphPath = "plugins/unknown.bmp";

using TSplashLineFunc = std::function<void(const QString& line)>;
// Called once per bound plug-in: its index (counting bound plug-ins from 0), its Name and its
// glyph strip (plugins/<Id>.bmp, or the unknown glyph).
using TPluginButtonFunc = std::function<void(int index, const QString& name, const QImage& glyph)>;

// Binds the libraries in directory-listing order, appending their entry points to the two
// parallel lists (entry i of both belongs to plug-in index i). Splash lines:
// "No Plugins Found", "<path> not loaded", "Plugin:<Name>". A library lacking an entry point is
// skipped silently. An unreadable glyph throws std::runtime_error naming the file.
void LoadPlugins(std::vector<TCreatePluginObjectFunc>& createFuncs,
                 std::vector<TGetPluginInfoFunc>& infoFuncs, const TSplashLineFunc& addSplashLine,
                 const TPluginButtonFunc& addButton);

} // namespace velostra
