// What importing an Access database costs next to printing it with the system's Access tools:
// for each fixture, the whole import (reader started as a child, every row written into a new
// database, renamed into place) against mdb-export printing every table of the same file, run
// alternately in one run. Prints the medians; the import may cost at most 1.5 times the export.
// Not part of the test run.
//
//   bench_mdbimport [runs] [fixture directory]
//       (default: 15 runs, ../shared/fixtures/mdb of the source tree; the reader is looked for
//        beside this program, then one folder up, or named by PAPYRION_MDBREAD)

#include "data/accessimport.h"
#include "benchsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

QStringList userTables(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// Every table printed, its output read as a caller of the tool would read it.
qint64 exportAll(const QString &file, const QStringList &tables)
{
    qint64 bytes = 0;
    for (const QString &t : tables) {
        QProcess p;
        p.start(QStringLiteral("mdb-export"), {file, t});
        p.waitForFinished(60000);
        bytes += p.readAllStandardOutput().size();
    }
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    const QString fixtures = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                      : QStringLiteral(PAPYRION_SOURCE_DIR "/../shared/fixtures/mdb");
    QString reader = qEnvironmentVariable("PAPYRION_MDBREAD");
    for (const QString &candidate : {QCoreApplication::applicationDirPath() + QStringLiteral("/mdbread"),
             QCoreApplication::applicationDirPath() + QStringLiteral("/../mdbread")})
        if (reader.isEmpty() && QFileInfo(candidate).isExecutable())
            reader = QFileInfo(candidate).absoluteFilePath();
    if (reader.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("mdb-export")).isEmpty()) {
        std::fprintf(stderr, "needs the reader mdbread (build it) and mdb-export (package mdbtools)\n");
        return 2;
    }

    QTemporaryDir work;
    bool allWithin = true;
    std::printf("%-20s %8s %12s %12s %8s\n", "file", "rows", "import ms", "export ms", "ratio");
    for (const QString &name : {QStringLiteral("testV1997.mdb"), QStringLiteral("test2V2003.mdb"), QStringLiteral("test2V2007.accdb")}) {
        const QString source = work.filePath(name);
        if (!QFile::copy(QDir(fixtures).filePath(name), source)) {
            std::fprintf(stderr, "missing fixture %s\n", qPrintable(name));
            return 2;
        }
        const QStringList tables = userTables(source);
        std::vector<double> importMs, exportMs;
        qint64 rows = 0;
        for (int run = 0; run < runs; ++run) {
            const QString target = work.filePath(QStringLiteral("run.db"));
            QFile::remove(target);
            AccessImportOptions options;
            options.readerProgram = reader;
            QElapsedTimer t;
            t.start();
            const AccessImportResult r = ImportAccessDatabase(source, target, options);
            importMs.push_back(t.nsecsElapsed() / 1e6);
            if (!r.ok) {
                std::fprintf(stderr, "import of %s failed: %s\n", qPrintable(name), qPrintable(r.message));
                return 1;
            }
            rows = r.rows;
            t.restart();
            if (exportAll(source, tables) <= 0) {
                std::fprintf(stderr, "mdb-export printed nothing for %s\n", qPrintable(name));
                return 1;
            }
            exportMs.push_back(t.nsecsElapsed() / 1e6);
        }
        const double i = median(importMs), e = median(exportMs);
        const double ratio = i / e;
        allWithin = allWithin && ratio <= 1.5;
        std::printf("%-20s %8lld %12.2f %12.2f %8.2f\n", qPrintable(name), static_cast<long long>(rows), i, e, ratio);
    }
    std::printf("\nimport / export at most 1.5: %s\n", allWithin ? "within" : "OVER");
    return allWithin ? 0 : 1;
}
