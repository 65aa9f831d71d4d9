#pragma once

// The screen side of twips: layouts keep twips, and widgets convert with the primary screen's
// logical DPI (96 when no screen is known, as on a headless start).
double screenDpi();
int screenPx(double twipValue);
