#pragma once

#include "imaging/pageinfo.h"

#include <cstdint>
#include <string>
#include <vector>

// Plain C++ only: the command line's page count of a TIFF file runs without loading Qt.

// One page of a TIFF file as found by the directory walk.
struct TiffDirectory {
    std::uint64_t offset = 0; // where the page's directory starts; reaches the page directly
    PageInfo info;
    int compression = 1;
    int photometric = -1;
    int bitsPerSample = 1;
    int samplesPerPixel = 1;
};

struct TiffWalkResult {
    std::vector<TiffDirectory> pages;
    std::string error; // empty on success
    bool bigTiff = false;
    bool bigEndian = false;
    std::uint64_t lastNextPointerPos = 0; // file position of the last directory's next-directory link
};

// Walks the chain of image directories of a TIFF file held in memory, reading for each page only
// the tags that describe it. Every offset and count is checked against the data; a chain that
// loops back on itself or runs past the end is an error, not a hang or a crash.
TiffWalkResult WalkTiffDirectories(const unsigned char *data, long long size, int maxPages);
// The same over an open file of the given size, read where the directories are. Mapping the file
// instead costs a page fault for every page of the file that holds a directory, which on some
// systems takes ten times the reads (a 10,000-page file: about 400 ms against 40 ms).
TiffWalkResult WalkTiffFile(int fd, long long size, int maxPages);

// Bytes of one value of a TIFF field type; 0 for a type the format does not define.
int tiffTypeSize(int type);
