// The picture both one-pin switches show.
#include "key_switch.h"

#include <QImage>
#include <QPainter>

namespace velostra {

void DrawKeySwitch(QImage& canvas, int state, const TwoColours& colours)
{
    const int w = canvas.width();
    const int h = canvas.height();
    const QColor& colour = colours.For(state);
    const int y = KeyCapTop(state);
    QPainter painter(&canvas);
    FillBox(painter, 0, 0, w, h, Qt::black);
    FillBox(painter, 5, y, w - 5, y + 5, colour);     // cap
    FillBox(painter, 10, y, w - 10, h - 5, colour);   // stem
    FillBox(painter, 5, h - 4, w - 5, h - 2, colour); // base plate
}

} // namespace velostra
