/*
 * Shows an EPS file as a single page image drawn by Ghostscript. Opening looks for the drawing's
 * box in the file's comments, has Ghostscript measure the drawing when they give none, and turns
 * the box into a pixel outline at RenderDpi. Decoding renders to a temporary PNG of exactly that
 * outline, using the box corner and page size that opening stored, so open() must have succeeded
 * first. Both runs go through the same helper and the same drawing arguments.
 */
#include "imaging/epspagereader.h"

#include "imaging/imagelimits.h"
#include "imaging/log.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Lower left and upper right corners in points, 72 to the inch. The numbers mean nothing until
// valid is set.
struct Box {
    double llx = 0, lly = 0, urx = 0, ury = 0;
    bool valid = false;
};

// Group 1 is set for "(atend)", groups 2 to 5 for the four numbers. The multiline option lets the
// comment match at the start of any line, not just of the text.
const QRegularExpression &boxLine()
{
    static const QRegularExpression re(QStringLiteral(
                                           "^%%BoundingBox:[ \\t]*(?:(\\(atend\\))|(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+))"),
        QRegularExpression::MultilineOption);
    return re;
}

// No match and "(atend)" both come back as an invalid box, so callers need only test valid.
Box boxOf(const QRegularExpressionMatch &m)
{
    Box b;
    if (m.hasMatch() && m.captured(1).isEmpty())
        b = {m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(), true};
    return b;
}

// Ghostscript with the environment every run here gets: safe mode, its scratch files in a
// private directory (safe mode still lets a file delete and rename anything in the system's
// temporary directory, where Ghostscript keeps them), and a time limit.
struct GhostscriptRun {
    // Stays false when the program could not be started or ran out of time; exitCode is then still
    // -1 and output empty.
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs Ghostscript and waits for its end, so the caller is blocked for up to the time limit. The
// scratch directory must exist until this returns; what only names the file in the log.
GhostscriptRun runGhostscript(const QString &gs, const QString &scratch, const QStringList &args, const QString &what)
{
    QProcess proc;
    // Ghostscript's bbox device reports on standard error, so the channels are merged to bring
    // both the measured box and error messages into output.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "TEMP", "TMP"})
        env.insert(QString::fromLatin1(name), scratch);
    proc.setProcessEnvironment(env);
    proc.start(gs, QStringList{QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dQUIET")} + args);
    GhostscriptRun run;
    if (!proc.waitForFinished(EpsPageReader::TimeoutMs)) {
        qCWarning(lcImaging) << "Ghostscript gave up on" << what << "-" << proc.errorString();
        proc.kill();
        // Killing only asks for the end. The wait gives the process time to go before the QProcess
        // is destroyed and the caller's scratch directory is removed.
        if (!proc.waitForFinished(2000))
            qCWarning(lcImaging) << "Ghostscript did not end after being killed, on" << what;
        return run;
    }
    run.finished = true;
    run.exitCode = proc.exitCode();
    run.output = QString::fromLocal8Bit(proc.readAll());
    return run;
}

// The file's drawing with its own showpage made harmless and one page shown after it, so that a
// file without showpage still gives its page and a file with several gives one. The path is
// absolute, so it can never be taken for an option.
QStringList drawingArgs(const QString &path, const QString &install)
{
    // The file finds the empty showpage first because it is defined in a dictionary above
    // systemdict; the last command fetches the real one from systemdict by name. The install text
    // runs before the file and is empty when the drawing is only measured.
    return {QStringLiteral("-c"), install + QStringLiteral("/showpage {} def"), QStringLiteral("-f"), path,
        QStringLiteral("-c"), QStringLiteral("systemdict /showpage get exec")};
}

} // namespace

bool EpsPageReader::open(const QString &path, QString *error)
{
    m_path = QFileInfo(path).absoluteFilePath();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QByteArray head = f.read(64 * 1024);
    qint64 sectionStart = 0, sectionEnd = f.size();
    // A DOS EPS file wraps the PostScript section; its offset and length are in the binary header.
    if (head.startsWith("\xC5\xD0\xD3\xC6") && head.size() >= 12) {
        const auto *d = reinterpret_cast<const uchar *>(head.constData());
        // Both numbers are stored lowest byte first, the offset at byte 4 and the length at byte
        // 8.
        const quint32 off = quint32(d[4]) | quint32(d[5]) << 8 | quint32(d[6]) << 16 | quint32(d[7]) << 24;
        const quint32 len = quint32(d[8]) | quint32(d[9]) << 8 | quint32(d[10]) << 16 | quint32(d[11]) << 24;
        if (!f.seek(off)) {
            *error = QStringLiteral("The EPS file's PostScript section lies beyond its end.");
            return false;
        }
        sectionStart = off;
        // A length that runs past the file is cut to it: offset 32 and length 5000 in a file of
        // 4000 bytes end the section at 4000.
        sectionEnd = qMin(f.size(), qint64(off) + len);
        // The first read began with the binary header, so the head is read again from the start of
        // the PostScript section.
        head = f.read(qMin<qint64>(64 * 1024, sectionEnd - sectionStart));
    }
    // The first box comment of the header decides; "(atend)" defers it to the trailer, where
    // the last box comment holds it.
    const QRegularExpressionMatch first = boxLine().match(QString::fromLatin1(head));
    Box box = boxOf(first);
    if (first.hasMatch() && !first.captured(1).isEmpty()) {
        // Only the last 64 KB of the section are searched, never bytes before its start or, in a
        // DOS EPS file, behind its end. A section from 32 to 200000 is searched from 134464.
        const qint64 tailStart = qMax(sectionStart, sectionEnd - 64 * 1024);
        f.seek(tailStart);
        const QString tail = QString::fromLatin1(f.read(sectionEnd - tailStart));
        QRegularExpressionMatchIterator it = boxLine().globalMatch(tail);
        while (it.hasNext()) {
            const Box b = boxOf(it.next());
            // An "(atend)" line met again in the tail is invalid and must not wipe out a box
            // already found.
            if (b.valid)
                box = b;
        }
    }
    if (!box.valid) {
        // No usable box in the file: Ghostscript measures what the file draws.
        const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
        if (gs.isEmpty()) {
            *error = QStringLiteral("The EPS file gives no bounding box, and measuring its drawing needs Ghostscript (gs), "
                                    "which is not installed.");
            return false;
        }
        QTemporaryDir scratch;
        // Without a scratch directory Ghostscript is not run at all; the default result counts as
        // unfinished and leads to the error below.
        const GhostscriptRun run = scratch.isValid()
            ? runGhostscript(gs, scratch.path(), QStringList{QStringLiteral("-sDEVICE=bbox")} + drawingArgs(m_path, {}), m_path)
            : GhostscriptRun{};
        // The bbox device prints its result as a BoundingBox comment, so the expression used for
        // the file reads it too.
        box = boxOf(boxLine().match(run.output));
        if (!run.finished || !box.valid) {
            *error = QStringLiteral("The EPS file gives no bounding box, and Ghostscript could not measure its drawing.");
            return false;
        }
    }
    // Points become pixels, rounded up so that no part of the box is cut off. At 300 dpi, 612
    // points are 2550 pixels; the small subtraction keeps a rounding error such as 2550.0000000001
    // from making it 2551.
    const double w = std::ceil((box.urx - box.llx) * RenderDpi / 72.0 - 1e-6),
                 h = std::ceil((box.ury - box.lly) * RenderDpi / 72.0 - 1e-6);
    // Tested while still floating point, since converting a value too large for an int is
    // undefined. The negated form also refuses a NaN, for which every comparison is false.
    if (!(w >= 1 && h >= 1 && w <= ImageLimits::MaxDimension && h <= ImageLimits::MaxDimension)) {
        *error = QStringLiteral("The EPS file's bounding box is empty or too large.");
        return false;
    }
    // Counted at 32 bits a pixel because decode() returns RGB32, although the outline reports 24.
    if (const char *why = ImageLimits::check(qint64(w), qint64(h), 32); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
    m_llx = box.llx;
    m_lly = box.lly;
    PageInfo info;
    info.ImageWidth = int(w);
    info.ImageHeight = int(h);
    info.ResolutionX = info.ResolutionY = RenderDpi;
    info.ColorCount = 16777216;
    info.BitsPerPixel = 24;
    info.ImageKind = 1;
    m_pages = {info};
    return true;
}

QImage EpsPageReader::decode(int page, QString *error)
{
    if (page != 0) {
        *error = QStringLiteral("The file has no page %1.").arg(page + 1);
        return {};
    }
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty()) {
        *error = QStringLiteral("EPS files need Ghostscript (gs), which is not installed.");
        return {};
    }
    // Holds both Ghostscript's scratch files and the PNG, and is deleted on return, so the image
    // must be read completely before then.
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        *error = QStringLiteral("No room for a temporary file.");
        return {};
    }
    const PageInfo &info = m_pages.at(0);
    const QString out = tmp.filePath(QStringLiteral("page.png"));
    // A page of exactly the outline's size with the box's corner moved to its origin.
    const QString install = QStringLiteral("<< /Install { %1 %2 translate } >> setpagedevice ")
                                .arg(QString::number(-m_llx, 'f', 4), QString::number(-m_lly, 'f', 4));
    // The -g size is in pixels and comes from the outline; -dFIXEDMEDIA keeps a page size
    // requested by the file from replacing it.
    const GhostscriptRun run = runGhostscript(
        gs, tmp.path(),
        QStringList{QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r%1").arg(RenderDpi),
            QStringLiteral("-g%1x%2").arg(info.ImageWidth).arg(info.ImageHeight), QStringLiteral("-dFIXEDMEDIA"),
            QStringLiteral("-dTextAlphaBits=4"), QStringLiteral("-dGraphicsAlphaBits=4"),
            QStringLiteral("-sOutputFile=") + out}
            + drawingArgs(m_path, install),
        m_path);
    if (!run.finished) {
        *error = QStringLiteral("Ghostscript did not finish rendering the EPS file.");
        return {};
    }
    QImageReader reader(out);
    // The size comes from the PNG's header, so a failed or wrongly sized rendering is turned away
    // before any pixels are decoded. A missing or unreadable file gives an invalid size.
    const QSize size = reader.size();
    if (run.exitCode != 0 || !size.isValid()) {
        // Only the first line of Ghostscript's output goes into the message, as an error is
        // usually followed by long stack listings.
        const QString said = run.output.trimmed().section(u'\n', 0, 0);
        *error = QStringLiteral("Ghostscript could not render the EPS file") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said) + u'.';
        return {};
    }
    if (size != QSize(info.ImageWidth, info.ImageHeight)) {
        *error = QStringLiteral("Ghostscript rendered the EPS file at a size other than its bounding box.");
        return {};
    }
    QImage img;
    if (!reader.read(&img)) {
        *error = QStringLiteral("Ghostscript's rendering of the EPS file cannot be read.");
        return {};
    }
    return img.convertToFormat(QImage::Format_RGB32);
}
