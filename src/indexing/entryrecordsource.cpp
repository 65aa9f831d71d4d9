/*
 * Keeps a record set and an "adding" flag together, so that the entry window can show either an
 * existing record or a blank one. setRecordSource() only stores the text; refresh() opens it, and
 * until the first refresh there is no set to read or save to. Reads and saves go through value()
 * and save(), which find fields by their name in the table. The text, logged and start-new
 * operations are built on these and on the moves.
 */
#include "indexing/entryrecordsource.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/recordset.h"
#include "indexing/commitchecks.h"
#include "indexing/entryvalues.h"
#include "indexing/log.h"

// The source starts as the table name, read from the member because the parameter has been moved
// from by then. This needs m_table to be declared before m_source.
EntryRecordSource::EntryRecordSource(Database &db, TableDef table, int boundFields)
    : m_db(db)
    , m_table(std::move(table))
    , m_bound(boundFields)
    , m_source(m_table.Name)
{
}

// Defined here because the header only declares Recordset, and the unique_ptr needs the complete
// type to delete it.
EntryRecordSource::~EntryRecordSource() = default;

void EntryRecordSource::setRecordSource(const QString &source)
{
    m_source = source;
}

void EntryRecordSource::refresh()
{
    // Opened into a local first: if this throws, the former set and the adding flag stay as they
    // were, which RunSearch() relies on.
    std::unique_ptr<Recordset> rs = m_db.openRecordset(m_source);
    m_rs = std::move(rs);
    m_adding = false;
}

void EntryRecordSource::addNew()
{
    m_adding = true;
}

bool EntryRecordSource::isEmpty() const
{
    return !m_rs || (m_rs->isBOF() && m_rs->isEOF());
}

bool EntryRecordSource::hasCurrent() const
{
    return !m_adding && m_rs && m_rs->hasCurrent();
}

QVariant EntryRecordSource::value(int field) const
{
    if (!hasCurrent() || field < 0 || field >= m_bound)
        return QVariant();
    // Looked up by name, so the column order of the record source does not matter.
    return m_rs->Value(m_table.field(field).Name);
}

void EntryRecordSource::save(const QVector<std::optional<QVariant>> &values)
{
    if (!m_rs)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("No current record."));
    if (m_adding) {
        // A value counts only if it is given and valid. A blank new record, whose texts all become
        // invalid values, is thus dropped without an error, and the window stays in the adding
        // state.
        bool any = false;
        for (const auto &v : values)
            any = any || (v && v->isValid());
        if (!any)
            return;
        m_rs->AddNew();
    } else {
        m_rs->Edit();
    }
    try {
        for (int i = 0; i < values.size() && i < m_bound; ++i)
            if (values.at(i))
                m_rs->setValue(m_table.field(i).Name, *values.at(i));
        m_rs->Update();
    } catch (...) {
        // Ends the started edit before the error goes on to the caller. The adding flag is not
        // reached, so a new record that failed to store is still a new one at the next try.
        m_rs->CancelUpdate();
        throw;
    }
    m_adding = false;
}

void EntryRecordSource::leaveNew()
{
    m_adding = false;
}

void EntryRecordSource::moveFirst()
{
    leaveNew();
    if (!isEmpty())
        m_rs->MoveFirst();
}

void EntryRecordSource::moveLast()
{
    leaveNew();
    if (!isEmpty())
        m_rs->MoveLast();
}

void EntryRecordSource::moveNext()
{
    leaveNew();
    if (isEmpty())
        return;
    if (!m_rs->isEOF())
        m_rs->MoveNext();
    // Stepping past the last record leaves the set at its end, where no record is current; going
    // back to the last keeps one shown.
    if (m_rs->isEOF())
        m_rs->MoveLast();
}

void EntryRecordSource::movePrevious()
{
    leaveNew();
    if (isEmpty())
        return;
    if (!m_rs->isBOF())
        m_rs->MovePrevious();
    if (m_rs->isBOF())
        m_rs->MoveFirst();
}

void EntryRecordSource::deleteCurrent()
{
    if (!hasCurrent())
        return;
    m_rs->Delete();
    m_rs->MoveNext();
}

QString EntryRecordSource::entryText(int field) const
{
    QVariant v;
    try {
        v = value(field);
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: reading field" << field << "failed:" << e.text();
    }
    // The range is tested again because value() answers a bad index with an empty value, while the
    // type lookup here needs a real field.
    return field >= 0 && field < m_bound ? entryTextForValue(v, m_table.field(field).Type) : QString();
}

void EntryRecordSource::saveEntryTexts(const QStringList &texts)
{
    QVector<std::optional<QVariant>> values;
    for (int i = 0; i < texts.size() && i < m_bound; ++i) {
        const int type = m_table.field(i).Type;
        // A binary field's entry shows as empty, so storing its text would wipe the field; nullopt
        // makes save() pass over it.
        if (type == FieldType::Binary)
            values.append(std::nullopt);
        else
            values.append(storedValueForEntry(type, texts.at(i)));
    }
    save(values);
}

void EntryRecordSource::moveLogged(void (EntryRecordSource::*move)())
{
    try {
        (this->*move)();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: moving between records failed:" << e.text();
    }
}

void EntryRecordSource::startNew()
{
    try {
        moveLast();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: moving to the last record failed:" << e.text();
    }
    // Has to come after the move, because moveLast() clears the adding flag.
    addNew();
}

void EntryRecordSource::deleteAndStartNew()
{
    try {
        deleteCurrent();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: deleting the record failed:" << e.text();
    }
    addNew();
}

void EntryRecordSource::showImageRecords(int imagefileField, const QString &imagePath)
{
    setRecordSource(imageRecordsSql(m_table.Name, m_table.field(imagefileField).Name, imagePath));
    try {
        refresh();
        if (isEmpty())
            addNew();
        else
            moveLast();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: looking up the records of" << imagePath << "failed:" << e.text();
        addNew();
    }
}

std::optional<QString> EntryRecordSource::otherRecordOf(int imagefileField, const QString &path) const
{
    // Stays empty for a new record or an unreadable field, so the lookup below then gets no path
    // for the shown record.
    QString edited;
    if (hasCurrent()) {
        try {
            edited = value(imagefileField).toString();
        } catch (const DbError &e) {
            qCWarning(lcIndexing) << "entry window: reading the shown record's image file failed:" << e.text();
        }
    }
    try {
        return OtherRecordOfFile(m_db, m_table, imagefileField, path, edited);
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: looking up the records of" << path << "failed:" << e.text();
        return std::nullopt;
    }
}
