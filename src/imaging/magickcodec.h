#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include "imaging/pageinfo.h"

// What the image library module (libpapyrion_magick.so, built from imaging/magick/) offers. The
// library behind it links decoders for dozens of formats a document archive never holds, and
// loading them costs every start of the program a tenth of a second; so the program never links
// the module but opens it the first time a file needs it (see magicksupport.h, the calls the
// rest of the engine makes).
class MagickCodec {
public:
    virtual bool ping(const QByteArray &data, const char *magick, PageInfo *info, QString *error) = 0;
    virtual QImage decode(const QByteArray &data, const char *magick, QString *error) = 0;
    virtual QByteArray encode(const QImage &page, const char *magick, int quality, QString *error) = 0;

protected:
    ~MagickCodec() = default;
};

// The module's one exported function: its codec when it was built for this interface, else null
// (a module left from another build is refused, not called through a vtable that differs).
#define PAPYRION_MAGICK_ENTRY "papyrionMagickCodec"
constexpr int MagickCodecVersion = 1;
using MagickCodecEntry = MagickCodec *(*)(int version);
