#pragma once

#include <QPoint>
#include <QPointF>

// Moving the magnifier overlay by drag and drop. The window keeps the grab point (DragOffsetX,
// DragOffsetY) in the overlay's own pixels; 0 means "not known yet".

// The overlay is dragged over itself at pos (its own pixels): an offset still 0 becomes that
// position, rounded; an offset already known stays, so the first position reported counts.
void NoteOverlayDragOver(int &dragOffsetX, int &dragOffsetY, QPointF pos);

enum class OverlayDropTarget {
    View,    // the view or the window's background: pos in the surface that holds the overlay
    Overlay, // the overlay itself: pos in the overlay's own pixels
};

// The overlay's new top left corner after a drop at pos. Dropped on the view its grab point goes
// under the pointer; dropped on itself it moves by how far the pointer is from the grab point.
QPoint OverlayPositionAfterDrop(OverlayDropTarget target, QPoint overlayTopLeft, QPointF pos, int dragOffsetX,
    int dragOffsetY);
