#pragma once

// Plain C++ only: the command line reads page outlines without loading Qt.

// The formats the engine knows. The reader is chosen from the file's content, the writer from
// the target's extension (or from "EXTENSION = TIF").
enum class ImageFileFormat {
    Unknown,
    Tiff,
    Dcx,
    Pcx,
    Gif,
    Jpeg,
    Bmp,
    Png,
    Tga,
    Wmf,
    Eps,
    GemImg,
};

// What a page is, known without decoding its pixels.
struct PageInfo {
    int ImageWidth = 0;     // pixels
    int ImageHeight = 0;    // pixels
    double ResolutionX = 0; // dots per inch, 0 when the file does not say
    double ResolutionY = 0;
    long long ColorCount = 0; // 2, 16, 256 or 16777216
    int PaletteInfo = 0;      // number of palette entries, 0 for direct colour or grey ramps
    int ImageKind = 0;        // 1 = drawing (WMF, EPS), 0 = raster
    int BitsPerPixel = 0;

    bool isBilevel() const { return ColorCount == 2 && ImageKind == 0; }
};
