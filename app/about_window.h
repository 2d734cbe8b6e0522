// The About box: a picture with the version and release, an OK button, and a fade-in driven by
// tmrAbout every 20 ms (opacity +10 per tick, 250 jumps to fully opaque).
#pragma once

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class TfrmAbout : public QWidget {
public:
    explicit TfrmAbout(QWidget* parent);

    // Starts transparent, shows and paints at once; the timer fades it in.
    void ShowFadingIn();
    void tmrAboutTimer();
    uint8_t AlphaBlendValue() const { return Opacity; }

    QLabel* lblVersion = nullptr;
    QLabel* lblReleased = nullptr;
    QPushButton* btnOK = nullptr;
    QTimer* tmrAbout = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetOpacity(uint8_t value);

    QImage Picture;
    uint8_t Opacity = 255;
};
