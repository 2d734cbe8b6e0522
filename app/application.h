// The application object and the start-up sequence. An exception escaping any event handler is
// shown in a message box captioned "Error" and the program goes on; during start-up it ends the
// program.
#pragma once

#include <QApplication>

namespace velostra {

class TDialogs;

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    // Where error messages go; the toolkit's message boxes unless set.
    void SetDialogs(TDialogs* dialogs) { Dialogs = dialogs; }
    void ShowError(const QString& text);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    TDialogs* Dialogs = nullptr;
};

// The folder to make current before the main window is built, which opens plugins/ and icons/
// relative to the current directory and keeps it as StartDir. The current folder stays unless it
// has no plugins/ folder and the executable's own (link-resolved) folder has one: an installed
// copy started from anywhere then finds its run directory.
QString ChooseRunDirectory(const QString& currentDir, const QString& executableDir);

// "--version" anywhere on the command line prints "velostra <version>" and returns 0 without
// needing a display; with no display at all (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM) it
// says so and returns 1. Otherwise: splash, main window, About, RAM and EEPROM windows, then the
// message loop. Returns the exit code: 1 when start-up failed.
int RunVelostra(int& argc, char** argv);

} // namespace velostra
