#pragma once

#include "common/filelock.h"

#include <QImage>
#include <QRect>
#include <QString>

// How a page is written. The members carry the names the image view uses for them.
struct SaveSettings {
    // "" (the format follows the target's extension) or "EXTENSION = TIF" (TIFF whatever the
    // extension says).
    QString SaveOptions;
    // Quality step of lossy formats, 1 to 10; 5 gives JPEG quality 75.
    int SaveSettingA = 5;
    // 2 compresses (G4 for two-colour TIFF pages, LZW otherwise); 0 or 1 writes TIFF uncompressed.
    int SaveSettingB = 2;
    // 1 adds the page as a new last page of a TIF or DCX file; other formats are written whole.
    int AppendPage = 0;
    // The part of the page to write, inclusive pixel bounds; an invalid rectangle writes it all.
    QRect Region;
};

// Writes a page to target: TIF, DCX, GIF, JPG, BMP, PCX, EPS, TGA, IMG or PNG, from the extension
// or SaveOptions. A new or replaced file is written to a temporary file in the same directory and
// renamed into place; an append adds to the end of the file without rewriting it. On failure the
// old file is left as it was and ErrString holds a readable reason.
// The target is locked against other writers (threads or processes) for the whole save; a writer
// that still holds it after lockTimeoutMs makes the save fail without touching the file.
bool SaveFile(const QImage &page, const QString &target, const SaveSettings &settings, QString *ErrString,
    int lockTimeoutMs = FileLock::DefaultTimeoutMs);

// True when pages can be added to this format.
bool FormatHoldsPages(const QString &target, const QString &saveOptions = QString());
