#pragma once

#include "common/replacefile.h"

#include <QString>

// A PDF that a print job writes, printed into a temporary file beside the name it is to have
// and put there only when the job succeeded and the file came out whole: a failed job, a full
// disk or a killed printer leaves whatever file had the name as it was.
//
// Qt's PDF engine reports no write error of its own, so the file is checked before it is put in
// place: it must end as a whole PDF does, with its cross-reference table at the offset the
// trailer names, which bytes lost anywhere before it would have moved.
class PdfOutput {
public:
    // target: the PDF's name. existing: whether a file of that name is replaced (the user said
    // so) or kept, the PDF then taking the first free "name (2).pdf". image: the file printed,
    // which is never replaced.
    PdfOutput(const QString &target, ReplaceFile::Existing existing, const QString &image);

    // Checks that the PDF can be written there and makes the temporary file; false with a
    // message naming the file and the cause. Nothing is written then.
    bool open(QString *error);
    // The file name the printer writes into.
    QString printerFileName() const { return m_file.temporaryPath(); }
    // After a job that succeeded: checks the PDF and puts it in place; false with the reason,
    // nothing then changed.
    bool finish(QString *error);
    // The PDF written: after finish(), under the name it got.
    QString path() const { return m_file.path(); }

    // Whether the PDF at path ends with a cross-reference table where its trailer says.
    static bool isWhole(const QString &path);

private:
    QString m_target;
    QString m_image;
    ReplaceFile::Existing m_existing;
    ReplaceFile m_file;
};
