#pragma once

// Plain C++ only, like pageinfo.h.

// Limits that keep a hostile file from making the engine allocate without bound: every size read
// from a file is checked against them before anything is allocated for it.
struct ImageLimits {
    // A 600 dpi A0 scan is about 20000 x 28000; anything far beyond that is not a real page.
    static constexpr long long MaxPixels = 600'000'000;
    static constexpr int MaxDimension = 100'000;
    // Decoded size of one page in memory (a 32-bit page of MaxPixels would not fit).
    static constexpr long long MaxDecodedBytes = 1'200'000'000;
    // More pages than any real multi-page scan; guards the page-chain walk.
    static constexpr int MaxPages = 100'000;

    // Returns an empty text when a page of this size may be decoded at this depth, else the reason.
    static const char *check(long long width, long long height, int bitsPerPixel);
};
