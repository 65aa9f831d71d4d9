/*
 * Carries a PDF from target name to finished file: open() prepares the temporary file, the printer
 * fills it, and finish() checks it with isWhole() before commit() puts it in place. The printer
 * has to be done with the file before finish(), because the check reads its last bytes from disk.
 * Both steps return false with the reason in error.
 */
#include "printing/pdfoutput.h"

#include "common/filewriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PdfOutput::PdfOutput(const QString &target, ReplaceFile::Existing existing, const QString &image)
    : m_target(target)
    , m_image(image)
    , m_existing(existing)
    , m_file(target, existing)
{
}

bool PdfOutput::open(QString *error)
{
    // Only Replace can hit the image itself, as when the file printed is already a .pdf; KeepBoth
    // takes a free name.
    if (m_existing == ReplaceFile::Existing::Replace && !m_image.isEmpty() && SameFile(m_target, m_image)) {
        *error = QStringLiteral("Cannot write %1: it is the image being printed.").arg(QDir::toNativeSeparators(m_target));
        return false;
    }
    if (!m_file.open()) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

bool PdfOutput::finish(QString *error)
{
    if (!isWhole(printerFileName())) {
        // The printer does not say why; a write tried now shows what stops it.
        const int err = ProbeWrite(QFileInfo(m_file.path()).absolutePath());
        m_file.setError(err != 0 ? WriteFailure(m_target, err)
                                 : QStringLiteral("Cannot write %1: the PDF came out incomplete.")
                                       .arg(QDir::toNativeSeparators(m_target)));
    }
    if (!m_file.commit()) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

bool PdfOutput::isWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    const qint64 tailStart = qMax<qint64>(0, size - 1024);
    if (!f.seek(tailStart))
        return false;
    const QByteArray tail = f.read(size - tailStart);
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    // A tail of "startxref", "1234" and "%%EOF" on three lines gives 1234 once the 9 letters are
    // skipped; the bytes "xref" must stand at that offset.
    const QByteArray number = tail.mid(at + 9).trimmed().split('\n').value(0).trimmed();
    bool ok = false;
    const qint64 xref = number.toLongLong(&ok);
    if (!ok || xref < 0 || xref + 4 > size || !f.seek(xref))
        return false;
    return f.read(4) == "xref";
}
