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

bool EpsPageReader::open(const QString &path, QString *error)
{
    m_path = QFileInfo(path).absoluteFilePath();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    QByteArray head = f.read(64 * 1024);
    // A DOS EPS file wraps the PostScript section; its offset is in the binary header.
    if (head.startsWith("\xC5\xD0\xD3\xC6") && head.size() >= 12) {
        const auto *d = reinterpret_cast<const uchar *>(head.constData());
        const quint32 off = quint32(d[4]) | quint32(d[5]) << 8 | quint32(d[6]) << 16 | quint32(d[7]) << 24;
        if (!f.seek(off)) {
            *error = QStringLiteral("The EPS file's PostScript section lies beyond its end.");
            return false;
        }
        head = f.read(64 * 1024);
    }
    double llx = 0, lly = 0, urx = 612, ury = 792;
    static const QRegularExpression bbox(
        QStringLiteral("%%(?:HiRes)?BoundingBox:\\s*(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)\\s+(-?[\\d.]+)"));
    const QRegularExpressionMatch m = bbox.match(QString::fromLatin1(head));
    if (m.hasMatch()) {
        llx = m.captured(1).toDouble();
        lly = m.captured(2).toDouble();
        urx = m.captured(3).toDouble();
        ury = m.captured(4).toDouble();
    }
    const double w = std::ceil((urx - llx) * RenderDpi / 72.0), h = std::ceil((ury - lly) * RenderDpi / 72.0);
    if (!(w >= 1 && h >= 1 && w <= ImageLimits::MaxDimension && h <= ImageLimits::MaxDimension)) {
        *error = QStringLiteral("The EPS file's bounding box is empty or too large.");
        return false;
    }
    if (const char *why = ImageLimits::check(qint64(w), qint64(h), 32); *why) {
        *error = QString::fromLatin1(why);
        return false;
    }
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
    QTemporaryDir tmp;
    if (!tmp.isValid()) {
        *error = QStringLiteral("No room for a temporary file.");
        return {};
    }
    const QString out = tmp.filePath(QStringLiteral("page.png"));
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    // Safe mode still lets a file delete and rename anything in the system's temporary directory
    // (Ghostscript keeps its own scratch files there); point that at a private empty directory.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"TMPDIR", "TEMP", "TMP"})
        env.insert(QString::fromLatin1(name), tmp.path());
    proc.setProcessEnvironment(env);
    // The path is absolute, so it can never be taken for an option.
    proc.start(gs, {QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
                    QStringLiteral("-dQUIET"), QStringLiteral("-dEPSCrop"), QStringLiteral("-sDEVICE=png16m"),
                    QStringLiteral("-r%1").arg(RenderDpi), QStringLiteral("-dTextAlphaBits=4"),
                    QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-sOutputFile=") + out, m_path});
    if (!proc.waitForFinished(TimeoutMs)) {
        qCWarning(lcImaging) << "Ghostscript gave up on" << m_path << "-" << proc.errorString();
        proc.kill();
        if (!proc.waitForFinished(2000))
            qCWarning(lcImaging) << "Ghostscript did not end after being killed, rendering" << m_path;
        *error = QStringLiteral("Ghostscript did not finish rendering the EPS file.");
        return {};
    }
    QImageReader reader(out);
    const QSize size = reader.size();
    if (proc.exitCode() != 0 || !size.isValid()) {
        const QString said = QString::fromLocal8Bit(proc.readAll()).trimmed().section(u'\n', 0, 0);
        *error = QStringLiteral("Ghostscript could not render the EPS file") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said) + u'.';
        return {};
    }
    if (const char *why = ImageLimits::check(size.width(), size.height(), 32); *why) {
        *error = QString::fromLatin1(why);
        return {};
    }
    QImage img;
    if (!reader.read(&img)) {
        *error = QStringLiteral("Ghostscript's rendering of the EPS file cannot be read.");
        return {};
    }
    return img.convertToFormat(QImage::Format_RGB32);
}
