#pragma once

#include <QPixmap>

// The pictures of the entry window's toolbar (0 clear screen, 1 confirm, 2 next record,
// 3 prior record), normal and pressed.
QPixmap editButtonPicture(int index, QSize size, bool pressed);
