/* The reference for the start-up benchmark: the least a program can do to answer how many
 * pages a TIFF holds, with libtiff and nothing else. */
#include <stdio.h>
#include <tiffio.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s file.tif\n", argv[0]);
        return 2;
    }
    TIFFSetWarningHandler(NULL);
    TIFF *tif = TIFFOpen(argv[1], "r");
    if (!tif)
        return 1;
    int pages = 0;
    do {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        ++pages;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    printf("%d\n", pages);
    return 0;
}
