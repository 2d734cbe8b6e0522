// The layout snapshot: the canvas drawing, then the device panels painted by their own widgets.
#include "layout_snapshot.h"

#include "layout_image.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace velostra {

namespace {
constexpr int WindowFontPixelSize = 11;
const QColor WindowSilver{192, 192, 192};
} // namespace

void SetWindowLook(QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(WindowFontPixelSize);
    widget.setFont(font);
    QPalette silver = widget.palette();
    silver.setColor(QPalette::Window, WindowSilver);
    silver.setColor(QPalette::Button, WindowSilver);
    widget.setPalette(silver);
}

QImage LayoutSnapshot(QSize imageSize, const std::vector<std::unique_ptr<TPlugin>>& devices,
                      const std::vector<std::unique_ptr<TPluginContainer>>& containers,
                      const std::vector<TJoin>& joins, TPoint imageOffset, const QImage& moveIcon)
{
    QImage image(imageSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    DrawChip(image);
    DrawDevices(image, devices, containers, nullptr, imageOffset, moveIcon);
    DrawJoins(image, joins, imageOffset);
    QPainter painter(&image);
    for (const auto& device : devices) {
        if (device->Panel == nullptr || device->Panel->isHidden()) {
            continue;
        }
        const TPoint at = DeviceImagePosition(*device, imageOffset);
        device->Panel->render(&painter, QPoint(at.X, at.Y));
    }
    return image;
}

} // namespace velostra
