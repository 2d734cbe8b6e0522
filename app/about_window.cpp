// The About box.
#include "about_window.h"

#include "artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int SizePx = 252;
constexpr int FadeTickMs = 20;
constexpr int FadeStep = 10;

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(13);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->move(left, top);
    label->adjustSize();
    return label;
}
} // namespace

TfrmAbout::TfrmAbout(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Picture(velostra::AboutPicture())
{
    setObjectName(QStringLiteral("frmAbout"));
    setFixedSize(SizePx, SizePx);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }
    lblVersion = MakeLabel(this, QStringLiteral("Version 0.4"), 8, 99);
    lblReleased = MakeLabel(this, QStringLiteral("Released July 2005"), 8, 123);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(88, 216, 76, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { hide(); });

    tmrAbout = new QTimer(this);
    tmrAbout->setInterval(FadeTickMs);
    connect(tmrAbout, &QTimer::timeout, this, [this] { tmrAboutTimer(); });
    tmrAbout->start();
}

void TfrmAbout::ShowFadingIn()
{
    SetOpacity(0);
    show();
    raise();
    repaint();
}

void TfrmAbout::tmrAboutTimer()
{
    if (Opacity < 255) {
        uint8_t next = static_cast<uint8_t>(Opacity + FadeStep);
        if (next == 250) {
            next = 255;
        }
        SetOpacity(next);
    }
}

void TfrmAbout::SetOpacity(uint8_t value)
{
    Opacity = value;
    setWindowOpacity(value / 255.0);
}

void TfrmAbout::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture);
}
