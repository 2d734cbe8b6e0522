// The construction frame and drawing rules the bundled devices share.
#include "device_frame.h"

#include "timage.h"

#include <QFrame>
#include <QPainter>

namespace velostra {

QWidget* CreateDevicePanel(QWidget* parent, int width, int height)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    // Opaque like a toolkit panel: joins drawn on the layout beneath don't show through.
    panel->setAutoFillBackground(true);
    panel->setGeometry(0, 0, width, height);
    panel->setVisible(true);
    return panel;
}

TImage* CreateDeviceImage(QWidget* panel, std::vector<QWidget*>& controls)
{
    auto* image = new TImage(panel);
    image->SetBounds(1, 1, panel->width() - 2, panel->height() - 2);
    image->setVisible(true);
    controls.push_back(image);
    return image;
}

void FillBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& colour)
{
    painter.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), colour);
}

void EllipseBox(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& brush)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(brush);
    // An aliased one-pixel outline of QRect(x, y, w, h) covers x..x+w, so shrink by one pixel to
    // keep the right and bottom edges out.
    painter.drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    painter.restore();
}

} // namespace velostra
