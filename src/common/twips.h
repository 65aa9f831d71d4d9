#pragma once

#include <cmath>

// Logic keeps sizes in twips (1/1440 inch) exactly as the window layouts state them; widgets
// convert once, at the boundary, with the screen's logical DPI.
namespace twips {

constexpr double perInch = 1440.0;

inline int toPixels(double twipValue, double dpi)
{
    return static_cast<int>(std::lround(twipValue * dpi / perInch));
}

inline double fromPixels(int pixels, double dpi)
{
    return pixels * perInch / dpi;
}

} // namespace twips
