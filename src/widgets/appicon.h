#pragma once

#include <QIcon>

// The program's icon, a sheet of paper with a folded corner and index lines, painted at the
// size it is shown at. desktop/papyrion.svg is the same drawing for the desktop's
// menus; painting it here keeps the program free of an SVG renderer.
QIcon applicationIcon();
