#pragma once

#include "imaging/gemimgcodec.h"
#include "imaging/singlepagereader.h"

// GEM raster files through the engine's own codec.
class GemImgPageReader : public SinglePageCodecReader {
public:
    static constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

    GemImgPageReader()
        : SinglePageCodecReader(ReadGemImgHeader, DecodeGemImg, 4096, MaxFileBytes)
    {
    }
};
