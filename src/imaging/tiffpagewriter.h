#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QImage>
#include <QString>

// A page as a complete one-page TIFF file in memory: G4 for two-colour pages, LZW otherwise
// (or uncompressed when compress is false), in the byte order asked for.
QByteArray EncodeTiffPage(const QImage &page, bool bigEndian, bool compress, QString *error);

// Adds a page to the end of an existing TIFF file without rewriting it: the new page's bytes go
// after the last byte of the file, and only then is the last directory's link pointed at them.
// A failure before the link leaves the file as it was (the tail is cut off again).
bool AppendTiffPage(const QString &path, const QImage &page, bool compress, QString *error);

// Where the last page of a TIFF file links on, remembered by whoever last walked or appended to
// it, so that the next append need not walk the whole chain of a long file again. Used only while
// the file's size and time are as they were when it was remembered.
void RememberTiffTail(const QString &path, quint64 lastLinkPos, bool bigEndian);

// For a reader that walked the chain through the open descriptor `fd`: the file is stamped as it
// was during the walk, and nothing is remembered when it changed while being walked (another
// process appended meanwhile) -- a tail taken from one state and a stamp from the next would let
// a later append trust a stale link.
class TiffTailWitness {
public:
    explicit TiffTailWitness(int fd);
    void remember(const QString &path, quint64 lastLinkPos, bool bigEndian) const;

private:
    int m_fd;
    bool m_ok;
    struct stat m_before {};
};
