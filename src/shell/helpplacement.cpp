/*
 * Picks a side for the help window by comparing the free pixels to the right and left of the
 * explained window.
 */
#include "shell/helpplacement.h"

#include <algorithm>

QRect HelpWindowPlacement(const QRect &explained, const QSize &wanted, const QSize &minimum, const QRect &screen)
{
    const int height = std::min(wanted.height(), screen.height());
    // QRect edges are inclusive, hence the + 1: on a screen with rows 0 to 1079, a height of 800
    // lets y reach 280 at most.
    const int y = std::clamp(explained.top(), screen.top(), screen.bottom() - height + 1);
    const int roomRight = std::max(0, screen.right() - explained.right());
    const int roomLeft = std::max(0, explained.left() - screen.left());
    int width = std::min(wanted.width(), screen.width());
    if (roomRight >= width)
        return QRect(explained.right() + 1, y, width, height);
    if (roomLeft >= width)
        return QRect(explained.left() - width, y, width, height);
    const int room = std::max(roomRight, roomLeft);
    if (room >= minimum.width()) {
        if (roomRight >= roomLeft)
            return QRect(explained.right() + 1, y, room, height);
        return QRect(explained.left() - room, y, room, height);
    }
    return QRect(screen.right() - width + 1, y, width, height);
}
