// The splash window shown while the main window is built: a picture, the version and the list
// of plug-ins found. It hides itself on the first tick of Timer1, 2 seconds after being armed.
#pragma once

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

class TfrmSplash : public QWidget {
public:
    TfrmSplash();

    // Adds a line to lstLoading and paints the window at once.
    void AddLoadingLine(const QString& line);
    void Timer1Timer();

    QLabel* lblVersion = nullptr;
    QListWidget* lstLoading = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage Picture;
};
