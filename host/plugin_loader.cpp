// Plug-in discovery and binding.
#include "plugin_loader.h"

#include "glyph.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace velostra {

namespace {

// One folder to scan and how its files are named in splash lines.
struct TPluginFolder {
    QString Dir;        // listed and loaded from (relative to the current directory, or absolute)
    QString LinePrefix; // "plugins/" for the bundled folder, the full folder path for the user's
};

QString UnderRunDir(const QString& runDir, const QString& relative)
{
    return runDir.isEmpty() ? relative : QDir(runDir).filePath(relative);
}

// Ordinary files only, taken in the order the directory yields them. A missing or unreadable
// folder lists nothing.
QStringList LibraryNames(const QString& dir)
{
    return QDir(dir, QString::fromLatin1(PluginPattern), QDir::Unsorted, QDir::Files).entryList();
}

// Kernel interface file systems (proc, sysfs, debugfs, tracefs, securityfs): their files claim
// to be regular, mostly with size 0, yet reading one can block start-up for good (/proc/kmsg).
constexpr unsigned long KernelFileSystemMagics[] = {PROC_SUPER_MAGIC, SYSFS_MAGIC, DEBUGFS_MAGIC,
                                                    TRACEFS_MAGIC, SECURITYFS_MAGIC};

// True for a regular file (after resolving links) with bytes in it that does not belong to a
// kernel file system: the only files the loader reads or hands to dlopen.
bool IsPlainFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        return false;
    }
    struct statfs fileSystem {};
    if (::statfs(name.constData(), &fileSystem) != 0) {
        return false;
    }
    for (const unsigned long magic : KernelFileSystemMagics) {
        if (static_cast<unsigned long>(fileSystem.f_type) == magic) {
            return false;
        }
    }
    return true;
}

// Opens exactly the file at path: only a plain file (IsPlainFile), by its absolute path, so the
// loader never searches elsewhere or tries other names (lib<name>.so), and never blocks on a
// FIFO, a device or a kernel file. Null when it is not a loadable library.
void* OpenLibrary(const QString& path)
{
    if (!IsPlainFile(path)) {
        return nullptr;
    }
    return dlopen(QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData(),
                  RTLD_NOW | RTLD_LOCAL);
}

} // namespace

QString UserPluginFolder()
{
    // Relative values of XDG_DATA_HOME are invalid and ignored, as the XDG base directory rules
    // say.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(dataHome + QStringLiteral("/velostra/plugins"));
}

void LoadPlugins(std::vector<TCreatePluginObjectFunc>& createFuncs,
                 std::vector<TGetPluginInfoFunc>& infoFuncs, const TSplashLineFunc& addSplashLine,
                 const TPluginButtonFunc& addButton, const QString& runDir, bool userFolder)
{
    const QString bundledDir = UnderRunDir(runDir, QString::fromLatin1(PluginFolder));
    std::vector<TPluginFolder> folders = {{bundledDir, QString::fromLatin1(PluginFolder) + '/'}};
    const QString userDir = UserPluginFolder();
    // A user folder that is the bundled one (a link, or a run directory inside the data folder)
    // is not scanned twice.
    const QString bundledCanonical = QFileInfo(bundledDir).canonicalFilePath();
    if (userFolder && (bundledCanonical.isEmpty() ||
                       QFileInfo(userDir).canonicalFilePath() != bundledCanonical)) {
        folders.push_back({userDir, userDir + '/'});
    }

    std::vector<QStringList> names;
    bool anyFound = false;
    for (const TPluginFolder& folder : folders) {
        names.push_back(LibraryNames(folder.Dir));
        anyFound = anyFound || !names.back().isEmpty();
    }
    // One line for the whole search: the user's plug-ins alone are enough to find something.
    if (!anyFound) {
        addSplashLine(QStringLiteral("No Plugins Found"));
        return;
    }

    const QString unknownGlyph = UnderRunDir(runDir, QString::fromLatin1(UnknownGlyphPath));
    int count = 0;
    for (size_t f = 0; f < folders.size(); ++f) {
        const TPluginFolder& folder = folders[f];
        for (const QString& name : names[f]) {
            // Bound libraries stay loaded for the life of the process: devices carry their code.
            void* library = OpenLibrary(folder.Dir + '/' + name);
            if (library == nullptr) {
                addSplashLine(folder.LinePrefix + name + " not loaded");
                continue;
            }
            const auto create =
                reinterpret_cast<TCreatePluginObjectFunc>(dlsym(library, "_CreatePluginObject"));
            const auto info =
                reinterpret_cast<TGetPluginInfoFunc>(dlsym(library, "_GetPluginInfo"));
            if (create == nullptr || info == nullptr) {
                dlclose(library);
                continue;
            }
            createFuncs.push_back(create);
            infoFuncs.push_back(info);

            // The glyph is named after the plug-in's Id, not after its library file, and sits
            // beside the library.
            const QString glyphPath = folder.Dir + '/' + QString::fromStdString(info().Id) + ".bmp";
            const QImage glyph = LoadBitmapFile(IsPlainFile(glyphPath) ? glyphPath : unknownGlyph);
            const QString pluginName = QString::fromStdString(info().Name);
            addButton(count, pluginName, glyph);
            ++count;
            addSplashLine("Plugin:" + pluginName);
        }
    }
}

} // namespace velostra
