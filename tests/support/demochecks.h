#pragma once

// What the demo archive tests look for after a build was stopped part of the way.
#include "demo/demoarchive.h"
#include "demo/demoletters.h"
#include "imaging/imagedocument.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace demochecks {

// Letters that lie under their own name in the archive but do not open with all their pages.
inline QStringList cutLetters(const DemoArchivePaths &paths)
{
    QStringList cut;
    for (const DemoLetter &l : DemoLetterPlan()) {
        const QString path = QDir(paths.documents).filePath(l.fileName);
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        const auto doc = ImageDocument::open(path, &error);
        if (!doc || doc->pageCount() != l.Pages)
            cut << l.fileName;
    }
    return cut;
}

inline QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace demochecks
