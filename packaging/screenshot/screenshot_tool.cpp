// velostra_screenshot: the main window as a user sees it with an example running, saved as PNG.
//
// Usage: velostra_screenshot <run dir> <program.hex> <layout.pel> <out.png> [width height]
//                            [--source=FILE.png] [--watch=FILE.png]
// The program and layout paths are relative to the run directory (or absolute). The window runs
// the program for about three seconds, long enough for the status bar's speed reading, then is
// saved and the tool exits. With --source or --watch the run is paused after that and the Source
// or Watch window is saved as well. Any message box the window raises is printed and fails the
// tool.
#include "application.h"
#include "dialogs.h"
#include "main_window.h"

#include "source_window.h"
#include "watch_window.h"

#include <QDir>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <vector>

namespace {

constexpr int RunTimeMs = 3000;

class TAnswers : public velostra::TDialogs {
public:
    std::deque<QString> OpenAnswers;
    bool Failed = false;

    QString GetOpenFileName(QWidget*, const QString&, const QString&) override
    {
        if (OpenAnswers.empty()) {
            return QString();
        }
        QString answer = OpenAnswers.front();
        OpenAnswers.pop_front();
        return answer;
    }
    QString GetSaveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return QString();
    }
    bool MessageBox(QWidget*, const QString& text, const QString& caption,
                    velostra::TMessageButtons) override
    {
        std::fprintf(stderr, "velostra_screenshot: %s: %s\n", qPrintable(caption),
                     qPrintable(text));
        Failed = true;
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The options first, then the positional arguments as before.
    QString sourceShot;
    QString watchShot;
    std::vector<char*> positional;
    for (int i = 0; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--source="))) {
            sourceShot = QDir::current().absoluteFilePath(arg.mid(9));
        } else if (arg.startsWith(QLatin1String("--watch="))) {
            watchShot = QDir::current().absoluteFilePath(arg.mid(8));
        } else {
            positional.push_back(argv[i]);
        }
    }
    argc = static_cast<int>(positional.size());
    argv = positional.data();
    if (argc != 5 && argc != 7) {
        std::fprintf(stderr, "usage: velostra_screenshot <run dir> <program.hex> <layout.pel> "
                             "<out.png> [width height]\n");
        return 2;
    }
    velostra::TApplication application(argc, argv);
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[4]));
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "velostra_screenshot: no run directory %s\n", argv[1]);
        return 2;
    }
    TAnswers answers;
    application.SetDialogs(&answers);
    TForm1 form(answers, nullptr);
    form.resize(argc == 7 ? QString(argv[5]).toInt() : 1000,
                argc == 7 ? QString(argv[6]).toInt() : 660);
    form.show();

    answers.OpenAnswers = {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])};
    form.LoadHexFile();
    form.LoadLayout();
    if (answers.Failed) {
        return 1;
    }
    if (!watchShot.isEmpty()) {
        form.ShowWatchWindow();
    }
    form.Start1->trigger(); // as Emulation > Start: runs and shows Start down

    bool saved = false;
    QTimer::singleShot(RunTimeMs, &form, [&] {
        saved = form.grab().save(output, "PNG");
        if (!sourceShot.isEmpty() || !watchShot.isEmpty()) {
            form.Pause1->trigger();
            QApplication::processEvents();
        }
        if (!sourceShot.isEmpty()) {
            form.ShowSourceWindow();
            QApplication::processEvents();
            saved = saved && form.frmSource->grab().save(sourceShot, "PNG");
        }
        if (!watchShot.isEmpty()) {
            saved = saved && form.frmWatch->grab().save(watchShot, "PNG");
        }
        QApplication::quit();
    });
    QApplication::exec();
    if (!saved) {
        std::fprintf(stderr, "velostra_screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return answers.Failed ? 1 : 0;
}
