/*
 * Checks a table design and turns it into SQLite statements: a new table, a new database file, or
 * a change to a stored table. The checks return a refusal text, empty when there is nothing to
 * object to, and the functions that write throw it as a DbError before they begin. A change starts
 * from ReadTableDesign, and each field's `stored` name ties the wanted field to the column that
 * holds its values. With that link changeableInPlace chooses between ALTER TABLE statements and
 * rebuild, which copies the records into a second table. Both ways get an index list read
 * beforehand, because the statements they run rename or remove what it describes.
 */
#include "data/tabledesign.h"

#include "common/filewriting.h"
#include "common/replacefile.h"
#include "data/database.h"
#include "data/filehead.h"
#include "data/log.h"
#include "data/sqldialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Refusals about a design or its records carry this kind; problems with the file itself are thrown
// as CannotOpen in CreateDesignedDatabase.
DbError refusal(const QString &text) { return DbError(DbError::Kind::InvalidOperation, text); }

// SQLite can bind values but not identifiers, so the table, field, index and collation names put
// into statement text here pass through this.
QString q(const QString &name) { return QuoteIdentifier(name); }

// Makes a field for a new table: `stored` stays empty, which the checks and the change code read
// as "no column yet".
DesignField field(const char *name, int type, int size = 0, bool indexed = false, bool required = false)
{
    DesignField f;
    f.name = QString::fromUtf8(name);
    f.type = type;
    // A size given for another type is dropped, so only Text fields carry one: field("Pages",
    // Integer) ends with size 0.
    f.size = type == FieldType::Text ? size : 0;
    f.indexed = indexed;
    f.required = required;
    return f;
}

// The characters the old engine's names could not hold: they separate or quote names in its
// statements ([Table].[Field], Forms!Name, `name`).
const QString ForbiddenNameCharacters = QStringLiteral(".![]`");

// Returns the first objection only, or an empty string. `what` is the word put into the message,
// "table" or "field", and the caller supplies the length limit that goes with it.
QString nameRefusal(const QString &name, const QString &what, int maxLength)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("The %1 needs a name.").arg(what);
    // QString counts UTF-16 units, so a character outside the basic plane counts as two towards
    // the limit.
    if (name.size() > maxLength)
        return QStringLiteral("The %1 name \"%2\" is longer than %3 characters.").arg(what, name).arg(maxLength);
    // The settings file trims what it reads, so a blank at either end would be lost there.
    if (name.front().isSpace() || name.back().isSpace())
        return QStringLiteral("The %1 name \"%2\" begins or ends with a blank.").arg(what, name);
    for (const QChar c : name) {
        // The message shows the character as a question mark, since a control character could
        // garble the text the user reads.
        if (c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control)
            return QStringLiteral("The %1 name \"%2\" contains a control character; names may not contain "
                                  "control characters or any of . ! ` [ ]")
                .arg(what, QString(name).replace(c, u'?'));
        if (ForbiddenNameCharacters.contains(c))
            return QStringLiteral("The %1 name \"%2\" contains \"%3\"; names may not contain any of . ! ` [ ]")
                .arg(what, name, QString(c));
    }
    return {};
}

// Row keys of a table's records; a field of one of these names would hide it.
const QStringList RowKeyNames = {QStringLiteral("_rowid_"), QStringLiteral("rowid"), QStringLiteral("oid")};

bool designType(int type)
{
    return DesignFieldTypes().contains(type);
}

// What is known of one index before a change. Dropping a table drops its indexes too, so rebuild
// has to remake them from this copy.
struct StoredIndex {
    QString name;
    bool unique = false;
    // A partial index has a WHERE clause and leaves out some records, so it does not count as the
    // index of a field.
    bool partial = false;
    bool designed = false; // made by a constraint of the table (sqlite_autoindex_...)
    struct Column {
        QString name;
        QString collation;
        bool descending = false;
    };
    // In key order. A key part that is an expression has no column name and reads as an empty one,
    // which matches no field.
    QList<Column> columns;

    // Only the leading column counts: an index on (Sender, Received) serves a search on Sender but
    // not one on Received. Another collation, such as NOCASE, sorts differently and does not
    // qualify.
    bool isByteOrderOn(const QString &field) const
    {
        return !partial && !columns.isEmpty() && columns.first().name.compare(field, Qt::CaseInsensitive) == 0
            && columns.first().collation.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
    }
    // The stricter test, used before dropping an index: one with more columns serves other
    // searches as well and must not go with a single field's mark.
    bool isSingleOn(const QString &field) const { return columns.size() == 1 && isByteOrderOn(field); }
};

QList<StoredIndex> storedIndexes(Database &db, const QString &table)
{
    QList<StoredIndex> out;
    const auto list = db.queryNative(QStringLiteral("SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)"),
        {table});
    for (const QVariantList &row : list) {
        StoredIndex ix;
        ix.name = row.at(0).toString();
        ix.unique = row.at(1).toInt() != 0;
        // Origin "c" means a CREATE INDEX statement; "u" and "pk" stand for a UNIQUE or PRIMARY
        // KEY constraint.
        ix.designed = row.at(2).toString() != QLatin1String("c");
        ix.partial = row.at(3).toInt() != 0;
        // index_xinfo also lists the columns SQLite adds to reach the record; key = 1 leaves these
        // out, and seqno gives the order of the key.
        const auto cols = db.queryNative(
            QStringLiteral("SELECT name, coll, \"desc\" FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"),
            {ix.name});
        for (const QVariantList &c : cols)
            ix.columns.append({c.at(0).toString(), c.at(1).toString(), c.at(2).toInt() != 0});
        out << ix;
    }
    return out;
}

// One column as CREATE TABLE and ADD COLUMN take it. With keepDeclared the type text of the stored
// column is used again, so a copied table does not change the declaration of a field that was not
// touched.
QString columnDefinition(const DesignField &f, bool keepDeclared)
{
    const QString type = keepDeclared && !f.declaredType.isEmpty() ? f.declaredType : DeclaredTypeFor(f.type, f.size);
    return q(f.name) + u' ' + type + (f.required ? QStringLiteral(" NOT NULL") : QString());
}

// keepDeclared runs parallel to the fields. A list that is too short counts as false for the rest,
// so a new table passes an empty one.
QString createTableSql(const QString &name, const QList<DesignField> &fields, const QList<bool> &keepDeclared)
{
    QStringList cols;
    for (int i = 0; i < fields.size(); ++i)
        cols << columnDefinition(fields.at(i), keepDeclared.value(i));
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(q(name), cols.join(QStringLiteral(", ")));
}

// Looks through sqlite_master, which holds tables, indexes, views and triggers alike, because an
// index may not take the name of a table either. NOCASE matches the way SQLite compares names.
bool indexNameUsed(Database &db, const QString &name)
{
    return !db.queryNative(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"), {name}).isEmpty();
}

// Takes the first free name: for Sender in Letters that is Letters_Sender, then Letters_Sender2,
// then Letters_Sender3. Later code finds the index by its columns, not by this name.
void createDesignIndex(Database &db, const QString &table, const QString &field)
{
    const QString base = DesignIndexName(table, field);
    QString name = base;
    for (int n = 2; indexNameUsed(db, name); ++n)
        name = base + QString::number(n);
    // The default collation: byte order, the order a STARTS WITH range is read in.
    db.executeNative(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(q(name), q(table), q(field)));
}

// Remakes an index under its old name on the rebuilt table. The old index must be gone by then,
// since index names are unique in the whole database.
void createIndexLike(Database &db, const QString &table, const StoredIndex &ix, const QHash<QString, QString> &renamed)
{
    QStringList cols;
    // `renamed` is keyed by lower-case stored names, and a column it lacks keeps its name. The
    // collation is written out because the new column does not declare one, and the index would
    // otherwise fall back to byte order.
    for (const StoredIndex::Column &c : ix.columns)
        cols << q(renamed.value(c.name.toLower(), c.name)) + QStringLiteral(" COLLATE ") + q(c.collation)
                + (c.descending ? QStringLiteral(" DESC") : QString());
    db.executeNative(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                         .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), q(ix.name), q(table),
                             cols.join(QStringLiteral(", "))));
}

qint64 rowCount(Database &db, const QString &table)
{
    return db.queryNative(QStringLiteral("SELECT count(*) FROM %1").arg(q(table))).value(0).value(0).toLongLong();
}

// The checks of a change against the stored records, before anything is written.
void checkAgainstRecords(Database &db, const QString &table, const TableDesign &stored, const TableDesign &design)
{
    // Counted once for all fields; a new required field is acceptable only while the table has no
    // records.
    const qint64 rows = rowCount(db, table);
    for (const DesignField &f : design.fields) {
        // An empty `stored` marks a new field, which has no old values to check.
        if (f.stored.isEmpty()) {
            if (f.required && rows > 0)
                throw refusal(QStringLiteral("The new field \"%1\" cannot be required: it would be empty in the %2 "
                                             "records the table holds.")
                                  .arg(f.name)
                                  .arg(rows));
            continue;
        }
        // The design may have been read some time ago, while `stored` was read for this change, so
        // the column can have disappeared in between.
        const int s = stored.indexOf(f.stored);
        if (s < 0)
            throw refusal(QStringLiteral("The field \"%1\" is no longer in the table \"%2\".").arg(f.stored, table));
        const DesignField &old = stored.fields.at(s);
        if (f.type != old.type)
            throw refusal(QStringLiteral("The type of the field \"%1\" cannot be changed; add a new field instead.")
                              .arg(old.name));
        // Only a smaller size can cut values off. With 60 reduced to 40 and a longest value of 45,
        // the change is refused and 45 is named as the least size; without values max() is NULL,
        // which reads as 0.
        if (f.type == FieldType::Text && f.size < old.size) {
            const qint64 longest = db.queryNative(QStringLiteral("SELECT max(length(%1)) FROM %2").arg(q(old.name), q(table)))
                                       .value(0)
                                       .value(0)
                                       .toLongLong();
            if (longest > f.size)
                throw refusal(QStringLiteral("The field \"%1\" holds values of up to %2 characters; its size cannot be "
                                             "less than %2.")
                                  .arg(old.name)
                                  .arg(longest));
        }
        // Asked only when the field becomes required. NULL is what NOT NULL forbids; an empty
        // string is a value and passes.
        if (f.required && !old.required) {
            const qint64 empty = db.queryNative(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(q(table), q(old.name)))
                                     .value(0)
                                     .value(0)
                                     .toLongLong();
            if (empty > 0)
                throw refusal(QStringLiteral("The field \"%1\" is empty in %2 records; it cannot be made required.")
                                  .arg(old.name)
                                  .arg(empty));
        }
    }
}

// Compares what ALTER TABLE cannot change in a column. Name and index are left out because
// changeInPlace handles both, and a size means something only for Text.
bool sameColumn(const DesignField &f, const DesignField &old)
{
    return f.type == old.type && (f.type != FieldType::Text || f.size == old.size) && f.required == old.required;
}

// Whether SQLite can make the change where the table lies: the stored fields stay, in their
// order and kind, and new ones that may be empty come at the end.
bool changeableInPlace(const TableDesign &stored, const TableDesign &design)
{
    // Position of the stored field that must come next. With A, B, C stored, the design A, B, C, X
    // passes; A, C fails because B is expected, and A, X, B fails because a stored field follows a
    // new one.
    int next = 0;
    bool newSeen = false;
    for (const DesignField &f : design.fields) {
        if (f.stored.isEmpty()) {
            // SQLite refuses ADD COLUMN with NOT NULL when there is no default value, even for an
            // empty table.
            if (f.required)
                return false;
            newSeen = true;
            continue;
        }
        if (newSeen || next >= stored.fields.size()
            || stored.fields.at(next).name.compare(f.stored, Qt::CaseInsensitive) != 0
            || !sameColumn(f, stored.fields.at(next)))
            return false;
        ++next;
    }
    // A smaller count means that fields at the end were removed: A alone against stored A, B stops
    // at 1 of 2.
    return next == stored.fields.size();
}

// A key name of the records that no field of either table hides.
QString rowKeyFor(const TableDesign &a, const TableDesign &b)
{
    // A field named like a row key hides that key in SQL. Both tables are asked because the copy
    // uses one key name for reading the old table and for writing the new one.
    for (const QString &key : RowKeyNames)
        if (a.indexOf(key) < 0 && b.indexOf(key) < 0)
            return key;
    throw refusal(QStringLiteral("The table has fields named like its row key; it cannot be copied."));
}

// For Letters this tries Letters_rebuild, then Letters_rebuild2 and so on, passing over names held
// by tables, indexes or other entries of the schema.
QString freeTableName(Database &db, const QString &base)
{
    QString name = base + QStringLiteral("_rebuild");
    for (int n = 2; db.hasTable(name) || indexNameUsed(db, name); ++n)
        name = base + QStringLiteral("_rebuild%1").arg(n);
    return name;
}

// Copies the records into a new table, drops the old one and gives the new one the design's name.
// It must run inside the caller's transaction and after checkAgainstRecords, since the old table
// is gone before the last step.
void rebuild(Database &db, const QString &table, const TableDesign &stored, const TableDesign &design,
    const QList<StoredIndex> &indexes)
{
    const QString key = rowKeyFor(stored, design);
    const QString temporary = freeTableName(db, design.name);
    QList<bool> keepDeclared;
    // The two column lists run in parallel, target beside source. The row key heads both, so each
    // record keeps its key instead of getting a new one.
    QStringList targetCols{q(key)};
    QStringList sourceCols{q(key)};
    QHash<QString, QString> renamed; // stored name, lower case -> new name
    for (const DesignField &f : design.fields) {
        const int s = f.stored.isEmpty() ? -1 : stored.indexOf(f.stored);
        // A resized Text field needs a new declaration; a field with the same type and size keeps
        // its own. A new field has s = -1 and gets false.
        keepDeclared << (s >= 0 && f.type == stored.fields.at(s).type
            && (f.type != FieldType::Text || f.size == stored.fields.at(s).size));
        // New fields stay out of both lists, so the copied records hold NULL there.
        if (s < 0)
            continue;
        targetCols << q(f.name);
        sourceCols << q(stored.fields.at(s).name);
        renamed.insert(stored.fields.at(s).name.toLower(), f.name);
    }
    db.executeNative(createTableSql(temporary, design.fields, keepDeclared));
    // Reading in key order adds the records to the new table at its end, one after the other.
    db.executeNative(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY %5")
                         .arg(q(temporary), targetCols.join(QStringLiteral(", ")), sourceCols.join(QStringLiteral(", ")),
                             q(table), q(key)));
    // This frees the table's name for the rename below and the names of its indexes for
    // createIndexLike.
    db.executeNative(QStringLiteral("DROP TABLE %1").arg(q(table)));
    // Views and triggers name the table as it was called before and after; the rename must
    // neither rewrite them to the temporary name nor refuse them while the name is missing.
    db.executeNative(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    db.executeNative(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(temporary), q(design.name)));
    db.executeNative(QStringLiteral("PRAGMA legacy_alter_table = OFF"));

    // Indexes of the old table that the design does not manage come back on the fields that stay.
    QSet<QString> covered;
    for (const StoredIndex &ix : indexes) {
        // Indexes of constraints bear names beginning with sqlite_, which CREATE INDEX does not
        // accept.
        if (ix.designed || ix.partial || ix.columns.isEmpty())
            continue;
        // An index returns whole or not at all: one on (Sender, Pages) goes when Pages is removed,
        // even if Sender stays.
        bool allStay = true;
        for (const StoredIndex::Column &c : ix.columns)
            allStay = allStay && renamed.contains(c.name.toLower());
        if (!allStay) {
            qCInfo(lcData) << "index" << ix.name << "goes with a removed field of" << table;
            continue;
        }
        const QString lead = renamed.value(ix.columns.first().name.toLower());
        const int d = design.indexOf(lead);
        // Applies to single-column indexes only; an index over more fields is kept whatever the
        // mark on its first field.
        if (ix.columns.size() == 1 && d >= 0 && !design.fields.at(d).indexed)
            continue; // the user took the field's index away
        createIndexLike(db, design.name, ix, renamed);
        // Asked about the index's own first column, this tests just collation and completeness.
        // Only a byte-order index makes a new one for the field needless; one in another collation
        // does not.
        if (ix.isByteOrderOn(ix.columns.first().name))
            covered.insert(lead.toLower());
    }
    // Makes the indexes still wanted: for fields newly marked, and for those whose earlier index
    // was not remade above.
    for (const DesignField &f : design.fields)
        if (f.indexed && !covered.contains(f.name.toLower()))
            createDesignIndex(db, design.name, f.name);
}

// Expects a design that changeableInPlace accepted, so every `stored` name is found and no lookup
// yields -1. The table is renamed first, then the columns, and the indexes come last under the
// final names.
void changeInPlace(Database &db, const QString &table, const TableDesign &stored, const TableDesign &design,
    const QList<StoredIndex> &indexes)
{
    QString name = table;
    if (design.name.compare(table, Qt::CaseInsensitive) != 0) {
        db.executeNative(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(q(table), q(design.name)));
        name = design.name;
    }
    for (const DesignField &f : design.fields) {
        if (f.stored.isEmpty()) {
            // ADD COLUMN puts the column at the end of the table, which is where the accepted
            // design has its new fields.
            db.executeNative(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(q(name), columnDefinition(f, false)));
            continue;
        }
        const DesignField &old = stored.fields.at(stored.indexOf(f.stored));
        // An exact comparison, so a change of letter case alone also renames the column.
        if (old.name != f.name)
            db.executeNative(QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(q(name), q(old.name), q(f.name)));
    }
    // A second pass, so that indexes are made only when all columns exist under their new names.
    for (const DesignField &f : design.fields) {
        // The index list was read before the renames, so it has to be searched by the field's old
        // name.
        const QString was = f.stored.isEmpty() ? QString() : stored.fields.at(stored.indexOf(f.stored)).name;
        const bool wasIndexed = !was.isEmpty() && stored.fields.at(stored.indexOf(f.stored)).indexed;
        if (f.indexed && !wasIndexed)
            createDesignIndex(db, name, f.name);
        // SQLite does not let DROP INDEX remove the index of a constraint, so those are passed
        // over.
        if (!f.indexed && wasIndexed)
            for (const StoredIndex &ix : indexes)
                if (!ix.designed && ix.isSingleOn(was))
                    db.executeNative(QStringLiteral("DROP INDEX %1").arg(q(ix.name)));
    }
}

// Removes the database file with the side files SQLite may keep next to it. Failures are only
// logged: this runs while another error is being handled, and that is the one the user should see.
void removeDatabaseFiles(const QString &path)
{
    for (const QString &file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"),
             path + QStringLiteral("-journal")})
        if (QFile::exists(file) && !QFile::remove(file))
            qCWarning(lcData) << "could not remove" << file << "after a failed create";
}

// On Linux a new file name lasts through a power failure only once its folder is written out too.
// A failure is logged and not thrown, because the database is already in place.
void syncFolderOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCWarning(lcData) << "cannot sync the folder of" << path;
    if (fd >= 0)
        ::close(fd);
}

} // namespace

QList<int> DesignFieldTypes()
{
    return {FieldType::Text, FieldType::Memo, FieldType::Byte, FieldType::Integer, FieldType::Long, FieldType::Single,
        FieldType::Double, FieldType::Currency, FieldType::Date, FieldType::Boolean};
}

QString ImagefileFieldName() { return QStringLiteral("Imagefile"); }

bool IsImagefileName(const QString &name)
{
    return name.compare(ImagefileFieldName(), Qt::CaseInsensitive) == 0;
}

// Counts without Imagefile, as MaxUserFields does: the Letters design has seven fields and counts
// 6.
int TableDesign::userFieldCount() const
{
    int n = 0;
    for (const DesignField &f : fields)
        n += f.isImagefile() ? 0 : 1;
    return n;
}

int TableDesign::indexOf(const QString &fieldName) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Field names short enough for the entry window's labels.
QStringList TemplateNames()
{
    // These texts must equal those TemplateDesign compares with; a name it does not match yields
    // the design with Imagefile alone. "Personnel files" is the template's name, while its table
    // is called Personnel.
    return {QStringLiteral("Letters"), QStringLiteral("Invoices"), QStringLiteral("Contracts"),
        QStringLiteral("Personnel files")};
}

QString EmptyTemplateName() { return QStringLiteral("Empty table"); }

TableDesign TemplateDesign(const QString &templateName)
{
    using namespace FieldType;
    // For an unmatched name `name` stays empty, and DesignRefusal rejects the design until a table
    // name is filled in.
    TableDesign d;
    if (templateName == QLatin1String("Letters")) {
        d.name = QStringLiteral("Letters");
        // The arguments after the type are size, indexed and required: Sender is an indexed Text
        // of 60 characters that may be empty.
        d.fields = {field("Sender", Text, 60, true), field("Received", Date, 0, true), field("Subject", Text, 120, true),
            field("Department", Text, 40, true), field("Pages", Integer), field("Notes", Memo)};
    } else if (templateName == QLatin1String("Invoices")) {
        d.name = QStringLiteral("Invoices");
        d.fields = {field("Supplier", Text, 60, true, true), field("Invoice No", Text, 30, true),
            field("Invoice Date", Date, 0, true), field("Amount", Currency), field("Paid", Boolean),
            field("Notes", Memo)};
    } else if (templateName == QLatin1String("Contracts")) {
        d.name = QStringLiteral("Contracts");
        d.fields = {field("Party", Text, 80, true, true), field("Contract No", Text, 30, true),
            field("Subject", Text, 120, true), field("Signed", Date, 0, true), field("Ends", Date, 0, true),
            field("Notice", Byte), field("Annual Value", Currency), field("Notes", Memo)};
    } else if (templateName == QLatin1String("Personnel files")) {
        d.name = QStringLiteral("Personnel");
        d.fields = {field("Last Name", Text, 50, true, true), field("First Name", Text, 50, true),
            field("Personnel No", Text, 20, true), field("Department", Text, 40, true), field("Born", Date),
            field("Joined", Date, 0, true), field("Document", Text, 40, true), field("Notes", Memo)};
    }
    // Added after the template's own fields, so Imagefile is the last field of each template.
    AddImagefileField(d);
    return d;
}

void AddImagefileField(TableDesign &design)
{
    // A field of this name in any letter case counts, so a second call changes nothing.
    if (design.indexOf(ImagefileFieldName()) >= 0)
        return;
    // Indexed: the entry window looks up the records of the image it shows by this field.
    design.fields << field("Imagefile", FieldType::Text, MaxTextSize, true);
}

QString TableNameRefusal(const QString &name, const QStringList &existingTables)
{
    if (QString why = nameRefusal(name, QStringLiteral("table"), MaxTableNameLength); !why.isEmpty())
        return why;
    // The letter case matters here just as in DesignableTables: a name the list would leave out is
    // refused, while "msysLog" is accepted and listed.
    if (name.startsWith(QLatin1String("MSys"), Qt::CaseSensitive))
        return QStringLiteral("Tables whose names begin with \"MSys\" are the program's own and are not listed; "
                              "choose another name.");
    // SQLite reserves this prefix in any letter case, hence the different comparison.
    if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
        return QStringLiteral("Names beginning with \"sqlite_\" belong to the database engine; choose another name.");
    for (const QString &t : existingTables)
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return QStringLiteral("A table named \"%1\" already exists in this database.").arg(t);
    return {};
}

QString FieldNameRefusal(const QString &name)
{
    if (QString why = nameRefusal(name, QStringLiteral("field"), MaxFieldNameLength); !why.isEmpty())
        return why;
    // A field with such a name would hide the key, and rowKeyFor needs one of the three left free
    // to copy the table.
    for (const QString &key : RowKeyNames)
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return QStringLiteral("\"%1\" is the name of the records' row key; choose another name.").arg(name);
    return {};
}

QString DesignRefusal(const TableDesign &design, const QStringList &existingTables)
{
    // New and changed names get the full check. A stored name left as it is needs only the
    // comparison with the other tables, so a table whose old name breaks the rules can still be
    // edited.
    if (design.stored.isEmpty() || design.name != design.stored) {
        if (QString why = TableNameRefusal(design.name, existingTables); !why.isEmpty())
            return why;
    } else {
        for (const QString &t : existingTables)
            if (t.compare(design.name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("A table named \"%1\" already exists in this database.").arg(t);
    }
    if (design.userFieldCount() > MaxUserFields)
        return QStringLiteral("A table can have at most %1 fields besides Imagefile, so that the entry window shows "
                              "them all; this one has %2.")
            .arg(MaxUserFields)
            .arg(design.userFieldCount());
    int imagefiles = 0;
    for (int i = 0; i < design.fields.size(); ++i) {
        const DesignField &f = design.fields.at(i);
        // A stored name stays as it is, even one this check would refuse (from an import).
        if (f.stored.isEmpty() || f.name != f.stored)
            if (QString why = FieldNameRefusal(f.name); !why.isEmpty())
                return why;
        // Each field is compared with those before it, so every pair is looked at once.
        for (int j = 0; j < i; ++j)
            if (design.fields.at(j).name.compare(f.name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("The field name \"%1\" is used twice (names are compared without regard to case).")
                    .arg(f.name);
        // A stored field of another kind (an imported picture) may stay as it is.
        if (!designType(f.type) && f.stored.isEmpty())
            return QStringLiteral("The field \"%1\" has a type that cannot be chosen here.").arg(f.name);
        if (f.type == FieldType::Text && (f.size < 1 || f.size > MaxTextSize))
            return QStringLiteral("The size of the Text field \"%1\" must be from 1 to %2; it is %3.")
                .arg(f.name)
                .arg(MaxTextSize)
                .arg(f.size);
        if (f.isImagefile()) {
            ++imagefiles;
            if (f.type != FieldType::Text)
                return QStringLiteral("The field Imagefile holds the path of the image file; it must be a Text field.");
        }
    }
    // Two of them cannot get this far, as the comparison of names has refused them already; the
    // count is 0 or 1.
    if (imagefiles == 0)
        return QStringLiteral("The table needs the field Imagefile, which holds the path of each record's image file.");
    return {};
}

QString NewDatabaseRefusal(const QString &path)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("No database file was named.");
    const QFileInfo fi(path);
    // exists() follows links and is false for one whose target is gone, so the link is asked about
    // separately; its name is taken all the same.
    if (fi.exists() || fi.isSymLink()) {
        if (fi.isDir())
            return QStringLiteral("\"%1\" is a folder; name a new database file.").arg(path);
        const FileHead head = ReadFileHead(path, 16);
        // The signature is 15 characters and a zero byte. The length is given because a QByteArray
        // made from the text alone would stop before the zero.
        if (head.ok && head.bytes.startsWith(QByteArray("SQLite format 3\0", 16)))
            return QStringLiteral("The database \"%1\" exists already; open it to add a table.").arg(path);
        return QStringLiteral("The file \"%1\" exists and is not a database; it is left as it is. Name a new file.").arg(path);
    }
    if (!fi.absoluteDir().exists())
        return QStringLiteral("The folder \"%1\" does not exist.").arg(QDir::toNativeSeparators(fi.absolutePath()));
    return WriteRefusal(fi.absoluteFilePath(), WriteKind::New);
}

QStringList DesignableTables(Database &db)
{
    QStringList out;
    for (const QString &name : db.tableNames())
        if (!name.startsWith(QLatin1String("MSys"), Qt::CaseSensitive))
            out << name;
    return out;
}

TableDesign ReadTableDesign(Database &db, const QString &tableName)
{
    // The lookup supplies the name as the database spells it, which then becomes both `name` and
    // `stored`.
    const TableDef def = db.tableDef(tableName);
    TableDesign d;
    d.name = def.Name;
    d.stored = def.Name;
    // The field definitions do not tell about NOT NULL, so it is read here and matched by
    // position; both lists are in table order. A missing row reads as not required.
    const auto info = db.queryNative(QStringLiteral("SELECT name, \"notnull\" FROM pragma_table_info(?1)"), {def.Name});
    const QList<StoredIndex> indexes = storedIndexes(db, def.Name);
    for (int i = 0; i < def.fieldCount(); ++i) {
        const FieldDef &fd = def.field(i);
        DesignField f;
        f.name = fd.Name;
        f.stored = fd.Name;
        f.type = fd.Type;
        f.size = fd.Type == FieldType::Text ? fd.Size : 0;
        f.declaredType = fd.DeclaredType;
        f.required = info.value(i).value(1).toInt() != 0;
        // One fitting index is enough, including one made by a constraint or one with further
        // columns behind the field.
        for (const StoredIndex &ix : indexes)
            f.indexed = f.indexed || ix.isByteOrderOn(fd.Name);
        d.fields << f;
    }
    return d;
}

void CreateDesignedTable(Database &db, const TableDesign &design)
{
    if (const QString why = DesignRefusal(design, db.tableNames()); !why.isEmpty())
        throw refusal(why);
    // Table and indexes are made together, so a failing index does not leave a table without it.
    db.inTransaction([&] {
        db.executeNative(createTableSql(design.name, design.fields, {}));
        for (const DesignField &f : design.fields)
            if (f.indexed)
                createDesignIndex(db, design.name, f.name);
    });
}

std::unique_ptr<Database> CreateDesignedDatabase(const QString &path, const TableDesign &design)
{
    if (const QString why = NewDatabaseRefusal(path); !why.isEmpty())
        throw DbError(DbError::Kind::CannotOpen, why);
    // Checked without existing tables, as the new file has none; CreateDesignedTable checks again
    // against the database it is given.
    if (const QString why = DesignRefusal(design); !why.isEmpty())
        throw refusal(why);
    const QString target = QFileInfo(path).absoluteFilePath();
    // A hard link works only within one file system, so the temporary file has to lie beside the
    // target.
    const QString temporary = ReplaceFile::temporaryPathBeside(target);
    try {
        {
            std::unique_ptr<Database> db = Database::CreateEmptyDatabase(temporary);
            CreateDesignedTable(*db, design);
        } // closing the last connection folds the journal into the file
        // A journal left behind may hold pages that are not in the main file, and linking the main
        // file alone would give an incomplete database.
        if (QFile::exists(temporary + QStringLiteral("-wal")))
            throw DbError(DbError::Kind::CannotOpen,
                QStringLiteral("The new database \"%1\" could not be completed; no file was made.").arg(path));
        // A link never replaces a file that appeared meanwhile; the rename would.
        if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            // Saved at once, because later calls may overwrite errno.
            const int err = errno;
            if (err == EEXIST)
                throw DbError(DbError::Kind::CannotOpen,
                    QStringLiteral("The file \"%1\" appeared while the database was made; it is left as it is.").arg(path));
            throw DbError(DbError::Kind::CannotOpen, WriteFailure(target, err));
        }
    } catch (...) {
        // Only the temporary files are removed; a file that already stood at the target is not
        // touched.
        removeDatabaseFiles(temporary);
        throw;
    }
    // After the link both names lead to the same file, so removing this one leaves the target
    // whole. A failure leaves a spare name and is only logged.
    if (!QFile::remove(temporary))
        qCWarning(lcData) << "could not remove" << temporary << "after making" << target;
    syncFolderOf(target);
    // The first connection belonged to the temporary name and is closed, so the database is opened
    // anew under its own.
    return Database::open(path);
}

// Only reads and compares, with the same changeableInPlace test that ChangeDesignedTable applies,
// so the answer fits what the change will do.
DesignChange PlanDesignChange(Database &db, const QString &tableName, const TableDesign &design)
{
    const TableDesign stored = ReadTableDesign(db, tableName);
    DesignChange c;
    for (const DesignField &old : stored.fields) {
        bool kept = false;
        // Matched by `stored`, not by name: a field deleted and added again under the same name
        // counts as removed, since its values would not be carried over.
        for (const DesignField &f : design.fields)
            kept = kept || (!f.stored.isEmpty() && f.stored.compare(old.name, Qt::CaseInsensitive) == 0);
        if (!kept)
            c.removedFields << old.name;
    }
    c.rebuild = !changeableInPlace(stored, design);
    // When no rebuild is needed, types, sizes, required marks and order already agree, so only
    // names and index marks remain to compare. Equal counts also keep the loop within both lists.
    bool same = !c.rebuild && design.name == stored.name && design.fields.size() == stored.fields.size();
    for (int i = 0; same && i < design.fields.size(); ++i)
        same = design.fields.at(i).name == stored.fields.at(i).name
            && design.fields.at(i).indexed == stored.fields.at(i).indexed;
    c.nothing = same;
    return c;
}

void ChangeDesignedTable(Database &db, const QString &tableName, const TableDesign &design)
{
    const TableDesign stored = ReadTableDesign(db, tableName);
    QStringList others = db.tableNames();
    // The table's own name is taken out, or a design that keeps it would be refused as a
    // duplicate.
    others.removeIf([&](const QString &t) { return t.compare(stored.name, Qt::CaseInsensitive) == 0; });
    if (const QString why = DesignRefusal(design, others); !why.isEmpty())
        throw refusal(why);
    // Read before the change, while the indexes still exist under the old table and field names.
    const QList<StoredIndex> indexes = storedIndexes(db, stored.name);
    db.inTransaction([&] {
        // Checked inside the transaction, so that no writer changes the records between the
        // check and the change.
        checkAgainstRecords(db, stored.name, stored, design);
        if (changeableInPlace(stored, design))
            changeInPlace(db, stored.name, stored, design, indexes);
        else
            rebuild(db, stored.name, stored, design, indexes);
    });
}

void DropDesignedTable(Database &db, const QString &tableName)
{
    // Looks the table up first, so the statement uses the name as the database spells it.
    const QString name = db.tableDef(tableName).Name;
    db.inTransaction([&] { db.executeNative(QStringLiteral("DROP TABLE %1").arg(q(name))); });
}

// Gives the name to try first, such as Letters_Sender; createDesignIndex adds a number when it is
// taken. Renaming the table or field leaves the index under its earlier name.
QString DesignIndexName(const QString &tableName, const QString &fieldName)
{
    return tableName + u'_' + fieldName;
}
