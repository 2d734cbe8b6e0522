// Plug-in discovery and binding.
#include "plugin_loader.h"

#include "glyph.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace velostra {

void LoadPlugins(std::vector<TCreatePluginObjectFunc>& createFuncs,
                 std::vector<TGetPluginInfoFunc>& infoFuncs, const TSplashLineFunc& addSplashLine,
                 const TPluginButtonFunc& addButton)
{
    // Ordinary files only, taken in the order the directory yields them.
    const QDir folder(QString::fromLatin1(PluginFolder), QString::fromLatin1(PluginPattern),
                      QDir::Unsorted, QDir::Files);
    const QStringList names = folder.entryList();
    if (names.isEmpty()) {
        addSplashLine(QStringLiteral("No Plugins Found"));
        return;
    }

    int count = 0;
    for (const QString& name : names) {
        const QString path = QString::fromLatin1(PluginFolder) + '/' + name;
        // Bound libraries stay loaded for the life of the process: devices carry their code.
        QLibrary library(path);
        if (!library.load()) {
            addSplashLine(path + " not loaded");
            continue;
        }
        const auto create =
            reinterpret_cast<TCreatePluginObjectFunc>(library.resolve("_CreatePluginObject"));
        const auto info = reinterpret_cast<TGetPluginInfoFunc>(library.resolve("_GetPluginInfo"));
        if (create == nullptr || info == nullptr) {
            library.unload();
            continue;
        }
        createFuncs.push_back(create);
        infoFuncs.push_back(info);

        // The glyph is named after the plug-in's Id, not after its library file.
        const QString glyphPath =
            QString::fromLatin1(PluginFolder) + '/' + QString::fromStdString(info().Id) + ".bmp";
        const QImage glyph = LoadBitmapFile(
            QFileInfo(glyphPath).isFile() ? glyphPath : QString::fromLatin1(UnknownGlyphPath));
        const QString pluginName = QString::fromStdString(info().Name);
        addButton(count, pluginName, glyph);
        ++count;
        addSplashLine("Plugin:" + pluginName);
    }
}

} // namespace velostra
