// Plug-in discovery: every library in the bundled plugins/ folder, then in the user's own plug-in
// folder, is loaded by its absolute path, its two entry points bound, and reported as a splash
// line and a toolbar glyph.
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
// glyph strip (<Id>.bmp beside the library, or the bundled unknown glyph).
using TPluginButtonFunc = std::function<void(int index, const QString& name, const QImage& glyph)>;

// The per-user plug-in folder: $XDG_DATA_HOME/velostra/plugins, or
// ~/.local/share/velostra/plugins when XDG_DATA_HOME is unset, empty or not an absolute path.
QString UserPluginFolder();

// Binds the libraries of <runDir>/plugins (runDir empty: the current directory), then those of
// UserPluginFolder(), each folder in directory-listing order, appending their entry points to the
// two parallel lists (entry i of both belongs to plug-in index i). Splash lines:
// "No Plugins Found" when neither folder holds a *.so, "<path> not loaded" (plugins/<file> for a
// bundled library, the full path for a user's one), "Plugin:<Name>". Only files that are regular
// after resolving links are loaded; anything else is "not loaded". A library lacking an entry
// point is skipped silently. An unreadable glyph throws std::runtime_error naming the file.
// `userFolder` false leaves the user's folder out (reproducible runs).
void LoadPlugins(std::vector<TCreatePluginObjectFunc>& createFuncs,
                 std::vector<TGetPluginInfoFunc>& infoFuncs, const TSplashLineFunc& addSplashLine,
                 const TPluginButtonFunc& addButton, const QString& runDir = QString(),
                 bool userFolder = true);

} // namespace velostra
