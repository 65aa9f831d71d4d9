#include "imaging/overlaydrag.h"

#include <cmath>

namespace {

// Positions are read as whole pixels the way the engine converts numbers: halves go to even.
int whole(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

void NoteOverlayDragOver(int &dragOffsetX, int &dragOffsetY, QPointF pos)
{
    if (dragOffsetX == 0)
        dragOffsetX = whole(pos.x());
    if (dragOffsetY == 0)
        dragOffsetY = whole(pos.y());
}

QPoint OverlayPositionAfterDrop(OverlayDropTarget target, QPoint overlayTopLeft, QPointF pos, int dragOffsetX,
    int dragOffsetY)
{
    const QPoint at(whole(pos.x()), whole(pos.y()));
    const QPoint grab(dragOffsetX, dragOffsetY);
    if (target == OverlayDropTarget::Overlay)
        return overlayTopLeft + at - grab;
    return at - grab;
}
