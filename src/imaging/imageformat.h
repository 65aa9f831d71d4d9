#pragma once

#include "imaging/pageinfo.h"

#include <QString>

// The format of a file to read, from its first bytes; the extension decides only for formats
// without a signature (TGA, GEM IMG). A database this process has open is Unknown, unread.
ImageFileFormat DetectImageFormat(const QString &path);
ImageFileFormat DetectImageFormat(const QByteArray &head, const QString &path);
// The format a writer produces for this target name, from its extension.
ImageFileFormat FormatFromExtension(const QString &path);
QString ImageFormatName(ImageFileFormat format);
