#pragma once

#include <QPixmap>

// The master toolbar's pictures, drawn by the program so that they scale with the screen.
// The pressed picture is the normal one sunk by a pixel with a darker bevel.
QPixmap toolbarPicture(int button, QSize size, bool pressed);
