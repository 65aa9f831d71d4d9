#include "demo/demoarchive.h"

#include "common/appstate.h"
#include "common/filelock.h"
#include "common/replacefile.h"
#include "common/filewriting.h"
#include "demo/demoletters.h"
#include "demo/letterpagepainter.h"
#include "demo/log.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/sqldialect.h"
#include "data/valuecheck.h"
#include "imaging/imagedocument.h"
#include "imaging/imagewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int ImagefileSize = 128;
// Long enough for a second command typed right after the first to get through once the first
// has finished putting back a few pages, short enough not to look hung.
constexpr int LockWaitMs = 3000;

QList<FieldDef> letterFields()
{
    auto field = [](const char *name, int type, int size) {
        FieldDef f;
        f.Name = QString::fromLatin1(name);
        f.Type = type;
        f.Size = size;
        return f;
    };
    return {field("LetterNo", FieldType::Long, 4), field("Sender", FieldType::Text, 40),
        field("Received", FieldType::Date, 8), field("Subject", FieldType::Text, 60),
        field("Department", FieldType::Text, 20), field("Pages", FieldType::Integer, 2),
        field("Imagefile", FieldType::Text, ImagefileSize)};
}

QString nativeJoin(const QString &directory, const QString &name)
{
    return QDir::toNativeSeparators(directory + QLatin1Char('/') + name);
}

QString partialPathFor(const QString &target)
{
    const QFileInfo fi(target);
    return QDir::toNativeSeparators(fi.absolutePath() + QLatin1Char('/') + DemoPartialPrefix + fi.fileName());
}

void removePartial(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qCWarning(lcDemo) << "could not remove the unfinished letter" << path;
}

// Pages are added one by one, so the letter is built under a name of its own and only renamed
// to its real name once it is whole: a run killed half-way leaves nothing under the real name
// that a later run would take for a finished letter.
bool writeLetter(const DemoLetter &letter, const QString &target, QString *error)
{
    const QString partial = partialPathFor(target);
    removePartial(partial);
    for (int page = 0; page < letter.Pages; ++page) {
        SaveSettings settings;
        settings.SaveSettingB = 2; // G4 for two-colour pages
        settings.AppendPage = page > 0 ? 1 : 0;
        if (!SaveFile(LetterPagePainter::paint(letter, page), partial, settings, error)) {
            removePartial(partial);
            return false;
        }
    }
    // The pages reach the disk before the name does.
    QFile written(partial);
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0) {
        *error = QStringLiteral("cannot be flushed to disk (%1)").arg(written.errorString());
        written.close();
        removePartial(partial);
        return false;
    }
    written.close();
    // rename(2) replaces a cut letter of an earlier run in one step; QFile::rename would not.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        *error = QStringLiteral("cannot be renamed into place (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        removePartial(partial);
        return false;
    }
    return true;
}

// Unfinished letters that a killed run left in a folder of the archive, with the lock files
// that runs of earlier versions left beside them. Only names this archive would have made
// count, so a user's own file is never taken for one.
void removeStalePartials(const QString &folder, const QList<DemoLetter> &plan)
{
    for (const DemoLetter &l : plan) {
        FileLock::removeLeftoverLockFile(QDir(folder).filePath(l.fileName));
        FileLock::removeLeftoverLockFile(QDir(folder).filePath(DemoPartialPrefix + l.fileName));
    }
    // A letter being written lies under its partial name, and each page added to it is written
    // into a temporary file beside it first; a kill leaves either.
    const QStringList present = QDir(folder).entryList({DemoPartialPrefix + QLatin1Char('*'), u'.' + DemoPartialPrefix + u'*'},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : present)
        for (const DemoLetter &l : plan) {
            const QString partial = DemoPartialPrefix + l.fileName;
            if (name.startsWith(partial) || ReplaceFile::isTemporaryOf(name, partial)) {
                qCInfo(lcDemo) << "removing an unfinished letter of an earlier run:" << name;
                removePartial(QDir(folder).filePath(name));
                break;
            }
        }
}

// A letter file is whole when it opens and holds at least the letter's pages; one that a user
// has added pages to is left as it is.
bool letterIsWhole(const DemoLetter &letter, const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    QString error;
    const auto doc = ImageDocument::open(path, &error);
    if (!doc) {
        qCInfo(lcDemo) << path << "is put back: it does not open:" << error;
        return false;
    }
    if (doc->pageCount() < letter.Pages) {
        qCInfo(lcDemo) << path << "is put back: it holds" << doc->pageCount() << "of" << letter.Pages << "pages";
        return false;
    }
    return true;
}

struct PageJob {
    const DemoLetter *letter;
    QString target;
};

// Letters are independent files, so they are drawn and encoded on all cores; returns the first
// failure, or an empty text.
QString writeLetters(const QList<PageJob> &jobs)
{
    const QList<QString> errors = QtConcurrent::blockingMapped(jobs, [](const PageJob &job) {
        QString error;
        if (!writeLetter(*job.letter, job.target, &error))
            return QStringLiteral("%1: %2").arg(job.target, error.isEmpty() ? QStringLiteral("cannot be written") : error);
        return QString();
    });
    for (const QString &e : errors)
        if (!e.isEmpty())
            return e;
    return {};
}

// Files in a folder that this archive did not put there.
QStringList foreignFiles(const QString &folder, const QList<DemoLetter> &plan)
{
    QSet<QString> ours;
    for (const DemoLetter &l : plan)
        ours.insert(l.fileName);
    QStringList foreign;
    const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : present)
        if (!ours.contains(name))
            foreign << name;
    return foreign;
}

void removeDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

int countRecords(Database &db)
{
    auto rs = db.openRecordset(QStringLiteral("SELECT Count(*) FROM %1").arg(BracketName(DemoTableName)));
    return rs->isEOF() ? 0 : rs->Value(0).toInt();
}

void writeRecords(const QString &path, const DemoArchivePaths &paths)
{
    const QList<FieldDef> fields = letterFields();
    auto db = Database::CreateDatabase(path, DemoTableName, fields);
    QStringList names;
    QStringList marks;
    for (const FieldDef &f : fields) {
        names << BracketName(f.Name);
        marks << QStringLiteral("?");
    }
    // One statement for all rows: one commit instead of two hundred synchronous ones.
    QStringList rows;
    QVariantList values;
    for (const DemoLetter &l : DemoLetterPlan()) {
        const QVariantList row{l.LetterNo, DemoSenders().at(l.sender).Sender, l.Received, l.Subject,
            l.Department, l.Pages, nativeJoin(paths.documents, l.fileName)};
        for (int i = 0; i < row.size(); ++i)
            values << CheckedFieldValue(fields.at(i), row.at(i));
        rows << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    db->Execute(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                    .arg(BracketName(DemoTableName), names.join(QLatin1Char(',')), rows.join(QLatin1Char(','))),
        values);
}

} // namespace

DemoArchivePaths DemoArchivePathsFor(const QString &directory)
{
    DemoArchivePaths p;
    p.directory = QDir::toNativeSeparators(QDir::cleanPath(QDir(directory).absolutePath()));
    p.database = nativeJoin(p.directory, QStringLiteral("letters.db"));
    p.documents = nativeJoin(p.directory, QStringLiteral("documents"));
    p.inbox = nativeJoin(p.directory, QStringLiteral("inbox"));
    return p;
}

namespace {

DemoArchiveResult makeLocked(const DemoArchivePaths &paths);

} // namespace

DemoArchiveResult MakeDemoArchive(const QString &directory)
{
    DemoArchiveResult result;
    const DemoArchivePaths paths = DemoArchivePathsFor(directory);
    const QString longest = nativeJoin(paths.documents, DemoLetterPlan().last().fileName);
    if (longest.size() > ImagefileSize) {
        result.error = QStringLiteral("The path %1 is longer than the %2 characters of the Imagefile field; "
                                      "choose a shorter directory for the demo archive.")
                           .arg(paths.directory)
                           .arg(ImagefileSize);
        return result;
    }
    if (!QDir().mkpath(paths.directory)) {
        result.error = QStringLiteral("Cannot create the directory %1.").arg(paths.directory);
        return result;
    }

    // Two runs in one directory would each write letters and the database under the other's
    // feet; the second one waits for the first and otherwise refuses.
    QLockFile lock(nativeJoin(paths.directory, DemoLockFileName));
    // Making the archive can take longer than any age limit; only a lock whose run has ended
    // (killed, crashed) is stale.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(LockWaitMs)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host, app;
            lock.getLockInfo(&pid, &host, &app);
            result.error = QStringLiteral("Another run (process %1) is making the demo archive in %2; "
                                          "wait until it has finished and try again.")
                               .arg(pid)
                               .arg(paths.directory);
        } else {
            // The lock file's own error carries no reason; a write tried now shows it.
            const int err = ProbeWrite(paths.directory);
            result.error = QStringLiteral("Cannot create the lock file %1 in %2%3.")
                               .arg(DemoLockFileName, paths.directory,
                                   err != 0 ? QStringLiteral(": ") + WriteErrorText(err) : QString());
        }
        return result;
    }
    return makeLocked(paths);
}

namespace {

DemoArchiveResult makeLocked(const DemoArchivePaths &paths)
{
    DemoArchiveResult result;
    const QList<DemoLetter> &letters = DemoLetterPlan();
    const QList<DemoLetter> &inbox = DemoInboxPlan();
    removeStalePartials(paths.documents, letters);
    removeStalePartials(paths.inbox, inbox);

    if (QFileInfo::exists(paths.database)) {
        // A letters.db only ever appears complete, so the archive is there: leave the records and
        // the inbox alone (the user may have worked on them) and put back missing pages only.
        try {
            auto db = Database::open(paths.database, false, true);
            if (!db->hasTable(DemoTableName)) {
                result.error = QStringLiteral("%1 exists but holds no table %2; it is not a demo archive and "
                                              "was left as it was.")
                                   .arg(paths.database, DemoTableName);
                return result;
            }
            result.records = countRecords(*db);
        } catch (const DbError &e) {
            result.error = e.text();
            return result;
        }
        if (!QDir().mkpath(paths.documents))
            qCWarning(lcDemo) << "cannot create" << paths.documents << "; putting back letters will fail";
        QList<PageJob> missing;
        for (const DemoLetter &l : letters) {
            const QString target = nativeJoin(paths.documents, l.fileName);
            if (!letterIsWhole(l, target))
                missing.append({&l, target});
        }
        result.error = writeLetters(missing);
        result.files = result.error.isEmpty() ? int(missing.size()) : 0;
        result.ok = result.error.isEmpty();
        return result;
    }

    for (const QString &folder : {paths.documents, paths.inbox}) {
        if (!QDir().mkpath(folder)) {
            result.error = QStringLiteral("Cannot create the directory %1.").arg(folder);
            return result;
        }
    }
    const QStringList foreignDocuments = foreignFiles(paths.documents, letters);
    const QStringList foreignInbox = foreignFiles(paths.inbox, inbox);
    if (!foreignDocuments.isEmpty() || !foreignInbox.isEmpty()) {
        result.error = QStringLiteral("%1 already holds files that do not belong to the demo archive (%2); "
                                      "choose an empty directory.")
                           .arg(paths.directory, (foreignDocuments + foreignInbox).first());
        return result;
    }

    // Letters of an earlier run that stopped before the database was made are all written again.
    QList<PageJob> jobs;
    for (const DemoLetter &l : letters)
        jobs.append({&l, nativeJoin(paths.documents, l.fileName)});
    for (const DemoLetter &l : inbox)
        jobs.append({&l, nativeJoin(paths.inbox, l.fileName)});
    result.error = writeLetters(jobs);
    if (!result.error.isEmpty())
        return result;
    result.files = int(jobs.size());

    const QString partial = paths.database + QStringLiteral(".part");
    removeDatabaseFiles(partial);
    try {
        writeRecords(partial, paths);
    } catch (const DbError &e) {
        removeDatabaseFiles(partial);
        result.error = e.text();
        return result;
    }
    if (!QFile::rename(partial, paths.database)) {
        removeDatabaseFiles(partial);
        result.error = QStringLiteral("Cannot create %1.").arg(paths.database);
        return result;
    }
    // Success is only reported for a database that opens with its table and every record. A
    // writable connection is used because closing it folds its journal back into the file.
    try {
        auto db = Database::open(paths.database);
        result.records = db->hasTable(DemoTableName) ? countRecords(*db) : 0;
    } catch (const DbError &e) {
        result.error = QStringLiteral("%1 was written but cannot be read back: %2").arg(paths.database, e.text());
        return result;
    }
    if (result.records != letters.size()) {
        result.error = QStringLiteral("%1 was written but holds %2 of its %3 records.")
                           .arg(paths.database)
                           .arg(result.records)
                           .arg(letters.size());
        return result;
    }
    result.created = true;
    result.ok = true;
    return result;
}

} // namespace

namespace {

struct SettingKey {
    const char *section;
    const char *key;
    QString value;
    int capacity; // the read capacity of the key: longer values would come back cut
};

QList<SettingKey> demoSettingKeys(const DemoArchivePaths &paths)
{
    return {
        {"Database", "Database", paths.database, 100},
        {"Database", "Table", DemoTableName, 30},
        {"EditSetup", "DestFile", paths.documents, 100},
        {"Windows", "InitDir", paths.inbox, 99},
    };
}

} // namespace

QString DemoSettingsProblem(const DemoArchivePaths &paths)
{
    for (const SettingKey &k : demoSettingKeys(paths)) {
        if (k.value.size() > k.capacity - 1)
            return QStringLiteral("The path %1 is too long for the settings file (at most %2 characters); "
                                  "choose a shorter directory for the demo archive.")
                .arg(k.value)
                .arg(k.capacity - 1);
    }
    return {};
}

bool WriteDemoSettings(const AppState &state, const DemoArchivePaths &paths, QString *error)
{
    const QString problem = DemoSettingsProblem(paths);
    if (!problem.isEmpty()) {
        *error = problem;
        return false;
    }
    // The directory used with the database chosen so far stays with that database.
    const QString previous = ReadSetting(state, QStringLiteral("Database"), QStringLiteral("Database"), QString(),
        PathSettingCapacity);
    if (!previous.isEmpty() && previous != paths.database)
        RememberDocumentDirectory(state, previous,
            ReadSetting(state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QString(), PathSettingCapacity));
    for (const SettingKey &k : demoSettingKeys(paths)) {
        if (!WriteSetting(state, QString::fromLatin1(k.section), QString::fromLatin1(k.key), k.value)) {
            *error = QStringLiteral("Cannot write the settings file %1.").arg(state.program.IniFilePath);
            return false;
        }
    }
    RememberDocumentDirectory(state, paths.database, paths.documents);
    return true;
}
