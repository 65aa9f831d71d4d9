#include "demo/demoarchive.h"

#include "common/appstate.h"
#include "demo/demoletters.h"
#include "demo/letterpagepainter.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/sqldialect.h"
#include "data/valuecheck.h"
#include "imaging/imagewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentMap>

namespace {

constexpr int ImagefileSize = 128;

QList<FieldDef> letterFields()
{
    auto field = [](const char *name, int type, int size) {
        FieldDef f;
        f.Name = QString::fromLatin1(name);
        f.Type = type;
        f.Size = size;
        return f;
    };
    return {field("LetterNo", FieldType::Long, 4),       field("Sender", FieldType::Text, 40),
            field("Received", FieldType::Date, 8),       field("Subject", FieldType::Text, 60),
            field("Department", FieldType::Text, 20),    field("Pages", FieldType::Integer, 2),
            field("Imagefile", FieldType::Text, ImagefileSize)};
}

QString nativeJoin(const QString &directory, const QString &name)
{
    return QDir::toNativeSeparators(directory + QLatin1Char('/') + name);
}

bool writeLetter(const DemoLetter &letter, const QString &target, QString *error)
{
    for (int page = 0; page < letter.Pages; ++page) {
        SaveSettings settings;
        settings.SaveSettingB = 2;           // G4 for two-colour pages
        settings.AppendPage = page > 0 ? 1 : 0;
        QString why;
        if (!SaveFile(LetterPagePainter::paint(letter, page), target, settings, &why)) {
            *error = why;
            return false;
        }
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

DemoArchiveResult MakeDemoArchive(const QString &directory)
{
    DemoArchiveResult result;
    const DemoArchivePaths paths = DemoArchivePathsFor(directory);
    const QList<DemoLetter> &letters = DemoLetterPlan();
    const QList<DemoLetter> &inbox = DemoInboxPlan();

    const QString longest = nativeJoin(paths.documents, letters.last().fileName);
    if (longest.size() > ImagefileSize) {
        result.error = QStringLiteral("The path %1 is longer than the %2 characters of the Imagefile field; "
                                      "choose a shorter directory for the demo archive.")
                           .arg(paths.directory)
                           .arg(ImagefileSize);
        return result;
    }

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
        QDir().mkpath(paths.documents);
        QList<PageJob> missing;
        for (const DemoLetter &l : letters) {
            const QString target = nativeJoin(paths.documents, l.fileName);
            if (!QFileInfo::exists(target))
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

    // Pages of an earlier run that stopped half-way are written again from the first page.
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
    result.records = int(letters.size());
    result.created = true;
    result.ok = true;
    return result;
}

namespace {

struct SettingKey {
    const char *section;
    const char *key;
    QString value;
    int capacity;   // the read capacity of the key: longer values would come back cut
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
    for (const SettingKey &k : demoSettingKeys(paths)) {
        if (!WriteSetting(state, QString::fromLatin1(k.section), QString::fromLatin1(k.key), k.value)) {
            *error = QStringLiteral("Cannot write the settings file %1.").arg(state.IniFilePath);
            return false;
        }
    }
    return true;
}
