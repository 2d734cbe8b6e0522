// Saving a layout where it can fail: onto a full file system (the old file must survive and the
// unsaved changes stay marked), and from a read-only run directory (the save dialog starts in a
// folder the user can write).
#include "window_fixture.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fstream>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Sets an environment variable for the life of the object.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const QByteArray& value)
        : Name(name), Previous(qgetenv(name)), WasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~TScopedEnv()
    {
        if (WasSet) {
            qputenv(Name, Previous);
        } else {
            qunsetenv(Name);
        }
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    QByteArray Previous;
    bool WasSet;
};

// A tmpfs mounted for the life of the object; Mounted() is false (with Error set) when the
// process may not mount.
class TScopedTmpfs {
public:
    TScopedTmpfs(const QString& path, unsigned long flags)
        : Path(QFile::encodeName(path).toStdString())
    {
        if (::mount("tmpfs", Path.c_str(), "tmpfs", flags, "size=16k") == 0) {
            IsMounted = true;
        } else {
            Error = std::strerror(errno);
        }
    }
    ~TScopedTmpfs()
    {
        if (IsMounted) {
            ::umount2(Path.c_str(), MNT_DETACH);
        }
    }
    TScopedTmpfs(const TScopedTmpfs&) = delete;
    TScopedTmpfs& operator=(const TScopedTmpfs&) = delete;
    bool Mounted() const { return IsMounted; }
    std::string Error;

private:
    std::string Path;
    bool IsMounted = false;
};

} // namespace

class LayoutSaveTest : public WindowTest {
protected:
    QString Path(const QString& relative) const { return Run.Path() + '/' + relative; }
    void Save(const QString& path)
    {
        Dialogs.SaveAnswers.push_back(path);
        Form->SaveLayout();
    }
};

// Saving onto a full disk: every failed write is seen before the rename, so the old file keeps
// its bytes, a new file is not left empty, the error is shown and LayoutChanged stays set.
TEST_F(LayoutSaveTest, FullDiskKeepsTheOldFileAndTheUnsavedChanges)
{
    ASSERT_TRUE(QDir(Run.Path()).mkpath("tiny"));
    const TScopedTmpfs tiny(Path("tiny"), 0);
    if (!tiny.Mounted()) {
        GTEST_SKIP() << "saving onto a full disk needs a 16 KB tmpfs, and mounting one failed ("
                     << tiny.Error << "); run as root to test it";
    }
    const QString old = Path("tiny/old.pel");
    Run.WriteFile("tiny/old.pel", "[Plugins]\r\n\r\n");
    {
        std::ofstream filler(QFile::encodeName(Path("tiny/filler")).toStdString(),
                             std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && filler; ++i) {
            filler << block << std::flush;
        }
    }

    struct Case {
        const char* name;
        QString file;
        bool exists;
    };
    const Case cases[] = {{"over an existing file", old, true},
                          {"as a new file", Path("tiny/new.pel"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Dialogs.Messages.clear();
        Form->LayoutChanged = true;
        Save(c.file);
        std::vector<QString> expected;
        if (c.exists) {
            expected.push_back("Overwrite File?");
        }
        expected.push_back("Cannot write layout file '" + c.file + "': No space left on device");
        std::vector<QString> texts;
        for (const TMessage& message : Dialogs.Messages) {
            texts.push_back(message.Text);
        }
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(Dialogs.Messages.back().Caption, "Error");
        EXPECT_TRUE(Form->LayoutChanged);
    }
    EXPECT_EQ(ReadBytes(old), "[Plugins]\r\n\r\n");
    EXPECT_EQ(QDir(Path("tiny")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "old.pel"}))
        << "no new file and no temporary file is left";
}

// An installed run directory is read-only: the first save starts in the user's documents, or,
// without them, in velostra/Layouts of the XDG data folder (made for it); a writable Layouts
// folder keeps the dialog's own folder, and a name once chosen is kept.
TEST_F(LayoutSaveTest, ReadOnlyLayoutsFolderStartsTheDialogWhereTheUserCanWrite)
{
    ASSERT_TRUE(QDir(Run.Path()).mkpath("Layouts"));
    ASSERT_TRUE(QDir(Run.Path()).mkpath("home"));
    const TScopedEnv home("HOME", QFile::encodeName(Path("home")));
    const TScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(Path("home/.config")));

    Save(QString()); // cancelled: only the dialog's start is looked at
    EXPECT_EQ(Dialogs.LastSaveFileName, "") << "a writable Layouts folder changes nothing";

    ::chmod(QFile::encodeName(Path("Layouts")).constData(), 0555);
    // Root writes through permission bits; a read-only mount stops it too.
    const TScopedTmpfs readOnly(Path("Layouts"), MS_RDONLY);
    if (::access(QFile::encodeName(Path("Layouts")).constData(), W_OK) == 0) {
        GTEST_SKIP() << "the Layouts folder stays writable here (mounting a read-only tmpfs: "
                     << readOnly.Error << ")";
    }

    Save(QString());
    EXPECT_EQ(Dialogs.LastSaveFileName, Path("data/velostra/Layouts")) << "no documents folder";
    EXPECT_TRUE(QFileInfo(Path("data/velostra/Layouts")).isDir());

    ASSERT_TRUE(QDir(Run.Path()).mkpath("home/Documents"));
    Save(QString());
    EXPECT_EQ(Dialogs.LastSaveFileName, Path("home/Documents"));

    Save(Path("home/Documents/mine.pel"));
    EXPECT_TRUE(ReadBytes(Path("home/Documents/mine.pel")).startsWith("[Program Version]\r\n"));
    Save(QString());
    EXPECT_EQ(Dialogs.LastSaveFileName, Path("home/Documents/mine.pel"));

    // A remembered name in a folder that cannot be written (say, an example opened from the
    // shipped folder and saved there once) starts in the documents folder, keeping the name.
    Form->SaveDialogFileName = Path("Layouts/example.pel");
    Save(QString());
    EXPECT_EQ(Dialogs.LastSaveFileName, Path("home/Documents/example.pel"));
    ::chmod(QFile::encodeName(Path("Layouts")).constData(), 0755);
}
