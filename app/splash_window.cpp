// The splash window.
#include "splash_window.h"

#include "artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
constexpr int SizePx = 252;
constexpr int HideAfterMs = 2000;
constexpr int LoadingItemHeightPx = 13;
} // namespace

TfrmSplash::TfrmSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Picture(velostra::SplashPicture())
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(SizePx, SizePx);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->geometry().center() - rect().center());
    }

    lblVersion = new QLabel(QStringLiteral("v0.4"), this);
    QFont bold = lblVersion->font();
    bold.setPixelSize(16);
    bold.setBold(true);
    lblVersion->setFont(bold);
    lblVersion->setStyleSheet(QStringLiteral("color: rgb(255, 214, 90); background: transparent;"));
    lblVersion->move(208, 88);
    lblVersion->adjustSize();

    lstLoading = new QListWidget(this);
    lstLoading->setGeometry(10, 112, 232, 129);
    QFont listFont = lstLoading->font();
    listFont.setPixelSize(11);
    lstLoading->setFont(listFont);
    lstLoading->setFocusPolicy(Qt::NoFocus);
    lstLoading->setSelectionMode(QAbstractItemView::NoSelection);
    lstLoading->setStyleSheet(QStringLiteral("QListWidget { background: rgba(255, 255, 255, 225); "
                                             "border: 1px solid rgb(90, 110, 150); }"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(HideAfterMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void TfrmSplash::AddLoadingLine(const QString& line)
{
    auto* item = new QListWidgetItem(line, lstLoading);
    item->setSizeHint(QSize(0, LoadingItemHeightPx));
    repaint();
}

void TfrmSplash::Timer1Timer()
{
    hide();
    Timer1->stop();
}

void TfrmSplash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, Picture);
}
