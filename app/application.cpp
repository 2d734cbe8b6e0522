// The application object with its top-level error handler, and the start-up sequence.
#include "application.h"

#include "dialogs.h"
#include "main_window.h"
#include "splash_window.h"

#include <exception>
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

int RunVelostra(int& argc, char** argv)
{
    TApplication application(argc, argv);
    TQtDialogs dialogs;
    application.SetDialogs(&dialogs);

    TfrmSplash frmSplash;
    frmSplash.show();
    frmSplash.repaint();
    QApplication::processEvents();

    QApplication::setApplicationName(QStringLiteral("Velostra"));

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
    return QApplication::exec();
}

} // namespace velostra
