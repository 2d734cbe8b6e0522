// The toolkit's file dialogs as the window sets them up: listing a folder, choosing or typing a
// name never opens a file (seen through inotify), and a link to /proc/kmsg cannot freeze them.
#include "dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// The names of files in a folder that were opened since the watch began.
class TOpenWatch {
public:
    explicit TOpenWatch(const QString& dir)
        : Fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          Watch(::inotify_add_watch(Fd, QFile::encodeName(dir).constData(), IN_OPEN))
    {
    }
    ~TOpenWatch() { ::close(Fd); }
    TOpenWatch(const TOpenWatch&) = delete;
    TOpenWatch& operator=(const TOpenWatch&) = delete;

    bool Ready() const { return Fd >= 0 && Watch >= 0; }

    std::set<std::string> OpenedFiles()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(Fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) { // events on the folder itself have no name
                    Opened.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return Opened;
    }

private:
    int Fd = -1;
    int Watch = -1;
    std::set<std::string> Opened;
};

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The dialogs keep their last folder and history in the user's settings; a test keeps its own,
// so /proc never becomes the user's last folder, nor a stale one the tests' first.
struct TTestSettings {
    TTestSettings() { QStandardPaths::setTestModeEnabled(true); }
    ~TTestSettings() { QStandardPaths::setTestModeEnabled(false); }
};

// Lets the dialog's model list `dir` and fill in every entry's icon and type, as painting would.
void ListFolder(QFileDialog& dialog, const QString& dir)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                     [&loaded, dir](const QString& path) { loaded = loaded || path == dir; });
    dialog.setDirectory(dir);
    QElapsedTimer timer;
    timer.start();
    while (!loaded && timer.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_TRUE(loaded);
    for (int i = 0; i < 10; ++i) { // the listing reaches the model in batches
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QModelIndex parent = model->index(dir);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        model->data(model->index(row, 0, parent), Qt::DecorationRole);
        model->data(model->index(row, 2, parent), Qt::DisplayRole); // the type column
    }
}

// Files without a telling extension are the ones Qt's MIME sniffing would open.
TEST(FileDialogs, ListingAndChoosingNeverOpenAFile)
{
    const TTestSettings settings;
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).canonicalPath();
    WriteFile(path + "/program", ":00000001FF\n");
    WriteFile(path + "/layout.pel", "[Program Version]\r\n");
    WriteFile(path + "/notes", "no extension\n");
    TOpenWatch watch(path);
    ASSERT_TRUE(watch.Ready());

    for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        SCOPED_TRACE(mode == QFileDialog::AcceptOpen ? "open" : "save");
        velostra::TNameOnlyIconProvider icons;
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("All Files (*)"));
        velostra::MakeFileDialogContentBlind(dialog, icons);
        dialog.setAcceptMode(mode);
        dialog.show();
        ListFolder(dialog, path);
        dialog.selectFile(path + "/program"); // as if typed into the name field
        QCoreApplication::processEvents();
        EXPECT_EQ(watch.OpenedFiles(), std::set<std::string>{});
        dialog.hide();
    }
}

// As root, reading /proc/kmsg blocks once the kernel log is drained. Should the dialog read it
// on this thread, a watchdog writes a line to the kernel log so that the read returns and the
// test fails instead of hanging.
TEST(FileDialogs, LinkToTheKernelLogDoesNotBlock)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can read /proc/kmsg, and so block in it";
    }
    const TTestSettings settings;
    const QTemporaryDir dir;
    const QString path = QDir(dir.path()).canonicalPath();
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/kmsg"), path + "/kmsg"));

    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string line = "velostra app_tests: releasing a blocked read " +
                                 std::string(900, '.') + "\n"; // MIME sniffing wants 16 KB
        while (!done) {
            if (std::chrono::steady_clock::now() > deadline) {
                released = true;
                std::ofstream("/dev/kmsg") << line;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    {
        velostra::TNameOnlyIconProvider icons;
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("All Files (*)"));
        velostra::MakeFileDialogContentBlind(dialog, icons);
        dialog.show();
        ListFolder(dialog, path);
        dialog.selectFile(path + "/kmsg");
        dialog.selectFile(QStringLiteral("/proc/kmsg"));
        QCoreApplication::processEvents();
    }
    done = true;
    watchdog.join();
    EXPECT_FALSE(released) << "the dialog blocked reading /proc/kmsg";
}

} // namespace
