// A picture of the layout canvas as the window shows it: the image drawing (chip band, device pin
// stubs, frames, move icons, joins) with every device panel rendered over it at its place.
#pragma once

#include "layout_geometry.h"

#include <QImage>
#include <QSize>

class QWidget;

#include <memory>
#include <vector>

namespace velostra {

// The layout image's size in the window as it is built (its layout group box is 553 x 590).
inline constexpr int DefaultLayoutImageWidthPx = 542;
inline constexpr int DefaultLayoutImageHeightPx = 570;
inline constexpr int DefaultLayoutGroupWidthPx = 553;
inline constexpr int DefaultLayoutGroupHeightPx = 590;

// Gives `widget` the main window's font (11 pixels) and silver window and button colours, which
// device panels inherit from their parent: a stand-in parent for the window's layout group box
// then shows the devices with the window's pixels.
void SetWindowLook(QWidget& widget);

// `imageOffset` is the image's position inside the parent of the device panels. Panels are
// rendered in placement order, so a later device covers an earlier one, as on screen.
QImage LayoutSnapshot(QSize imageSize, const std::vector<std::unique_ptr<TPlugin>>& devices,
                      const std::vector<std::unique_ptr<TPluginContainer>>& containers,
                      const std::vector<TJoin>& joins, TPoint imageOffset, const QImage& moveIcon);

} // namespace velostra
