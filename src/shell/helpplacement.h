#pragma once

#include <QRect>
#include <QSize>

// Where the help window goes: beside the window it explains rather than over it, so that the
// user reads the help and works in the window at once. On the side with room for `wanted`
// (right first), else narrowed to the wider side's room when that holds `minimum`; a window that
// leaves no such room (one filling the screen) gets the help window at the screen's right edge.
// All rectangles are frames in screen coordinates; the result lies within `screen`.
QRect HelpWindowPlacement(const QRect &explained, const QSize &wanted, const QSize &minimum, const QRect &screen);
