/*
 * Refuses page sizes that would need too much memory.
 */
#include "imaging/imagelimits.h"

const char *ImageLimits::check(long long width, long long height, int bitsPerPixel)
{
    if (width <= 0 || height <= 0)
        return "The image has no width or height.";
    if (width > MaxDimension || height > MaxDimension || width * height > MaxPixels)
        return "The image is too large to be opened.";
    const long long bits = bitsPerPixel <= 1 ? 1 : 32;
    // Rows are padded to 4 bytes: 33 one-bit pixels take (33 + 31) / 32 * 4 = 8.
    if ((width * bits + 31) / 32 * 4 * height > MaxDecodedBytes)
        return "The image is too large to be opened.";
    return "";
}
