#pragma once

// Reading back what a print job wrote: the pages of a PDF and where its ink sits.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace pdfcheck {

// Page objects of a PDF written without object streams, as Qt writes them.
inline int pageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return int(QString::fromLatin1(f.readAll()).count(page));
}

inline QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool haveRenderer()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// Page `page` (from 1) rendered in grey at `dpi`; null when the renderer failed.
inline QImage render(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

// The bounding box of dark pixels.
inline QRect inkBox(const QImage &page)
{
    const QImage g = page.convertToFormat(QImage::Format_Grayscale8);
    int left = g.width(), top = g.height(), right = -1, bottom = -1;
    for (int y = 0; y < g.height(); ++y) {
        const uchar *line = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x)
            if (line[x] < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Empty when every edge of the ink lies within `tolerance` pixels of the expected box; else says
// where the ink is and where it was expected.
inline QString inkBoxMismatch(const QRect &ink, const QRectF &expected, double tolerance = 1.5)
{
    const bool fits = qAbs(ink.left() - expected.left()) <= tolerance && qAbs(ink.top() - expected.top()) <= tolerance
        && qAbs(ink.right() + 1 - expected.right()) <= tolerance && qAbs(ink.bottom() + 1 - expected.bottom()) <= tolerance;
    if (fits)
        return {};
    return QStringLiteral("ink %1,%2 to %3,%4, expected %5,%6 to %7,%8")
        .arg(ink.left())
        .arg(ink.top())
        .arg(ink.right() + 1)
        .arg(ink.bottom() + 1)
        .arg(expected.left())
        .arg(expected.top())
        .arg(expected.right())
        .arg(expected.bottom());
}

} // namespace pdfcheck
