// The application object with its top-level error handler, and the start-up sequence.
#include "application.h"

#include "dialogs.h"
#include "main_window.h"
#include "splash_window.h"
#include "velostra_version.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <exception>
#include <iostream>
#include <memory>

namespace velostra {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::ShowError(const QString& text)
{
    if (Dialogs != nullptr) {
        Dialogs->MessageBox(activeWindow(), text, QStringLiteral("Error"), TMessageButtons::Ok);
    } else {
        TQtDialogs().MessageBox(activeWindow(), text, QStringLiteral("Error"), TMessageButtons::Ok);
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // A plug-in may throw anything; the program goes on all the same.
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

QString ChooseRunDirectory(const QString& currentDir, const QString& executableDir)
{
    const auto hasPlugins = [](const QString& dir) {
        return QFileInfo(QDir(dir).filePath(QStringLiteral("plugins"))).isDir();
    };
    if (!hasPlugins(currentDir) && hasPlugins(executableDir)) {
        return executableDir;
    }
    return currentDir;
}

int RunVelostra(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "velostra " << VelostraVersion << '\n';
            return 0;
        }
    }

    // Without a display Qt would abort; say why and point to the program that needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::cerr << "velostra: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "not set); velostra-run runs programs without a window\n";
        return 1;
    }

    TApplication application(argc, argv);
    // Files named on the command line (a program, .hex or .asm, and a .pel layout) are opened
    // once the window shows; their paths are relative to the folder the user started in.
    QStringList files;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].startsWith('-')) {
            files << QFileInfo(arguments[i]).absoluteFilePath();
        }
    }
    // applicationDirPath() resolves links, so bin/velostra -> lib/velostra/velostra finds the
    // run directory beside the real executable.
    QDir::setCurrent(
        ChooseRunDirectory(QDir::currentPath(), QCoreApplication::applicationDirPath()));
    TQtDialogs dialogs;
    application.SetDialogs(&dialogs);

    TfrmSplash frmSplash;
    frmSplash.show();
    frmSplash.repaint();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("Velostra"));
    // Lets the desktop match the window to its menu entry (the Wayland app id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velostra.Velostra"));

    std::unique_ptr<TForm1> form1;
    try {
        form1 = std::make_unique<TForm1>(dialogs, &frmSplash);
    } catch (const std::exception& error) {
        frmSplash.hide();
        application.ShowError(QString::fromLocal8Bit(error.what()));
        return 1;
    } catch (...) {
        frmSplash.hide();
        application.ShowError(QStringLiteral("Unknown error"));
        return 1;
    }
    form1->showMaximized();
    frmSplash.raise(); // stays over the main window until its timer hides it
    if (!files.isEmpty()) {
        TForm1* form = form1.get();
        QMetaObject::invokeMethod(
            form, [form, files] { form->OpenFiles(files); }, Qt::QueuedConnection);
    }
    return QApplication::exec();
}

} // namespace velostra
