/*
 * Buffers the text typed for one record on top of a record set. setText collects edits by field
 * position, text() prefers them to the stored values, and UpdateRecord writes them together.
 * Refresh has to come first, because setText, AddNew, UpdateRecord, the moves and Delete throw
 * without a record set.
 */
#include "data/datacontrol.h"

#include "data/valuecheck.h"

void Datacontrol::setDatabaseName(const QString &path)
{
    if (path == m_databaseName && m_db)
        return;
    m_rs.reset();
    m_ownDb.reset();
    // It may have pointed into m_ownDb; null makes the next Refresh open the new path.
    m_db = nullptr;
    m_databaseName = path;
}

void Datacontrol::setDatabase(Database *database)
{
    m_rs.reset();
    m_ownDb.reset();
    // Borrowed, not owned: the caller must keep it alive while it is set here.
    m_db = database;
    m_databaseName = database ? database->Name() : QString();
}

void Datacontrol::requireRecordset() const
{
    if (!m_rs)
        throw DbError(DbError::Kind::NoCurrentRecord, QStringLiteral("The data source has not been refreshed."));
}

void Datacontrol::clearEdits()
{
    m_buffer.clear();
    m_adding = false;
}

void Datacontrol::Refresh()
{
    if (!m_db) {
        m_ownDb = Database::open(m_databaseName);
        m_db = m_ownDb.get();
    }
    clearEdits();
    // The old set goes first so that its snapshot and cursors are released before the new one.
    m_rs.reset();
    // If this throws, m_rs stays null and the edits are already gone.
    m_rs = m_db->openRecordset(m_recordSource);
}

QString Datacontrol::text(int i) const
{
    const auto it = m_buffer.constFind(i);
    if (it != m_buffer.constEnd())
        return *it;
    // During an add, untouched fields read as empty instead of showing the current record.
    if (m_adding || !m_rs || !m_rs->hasCurrent() || i < 0 || i >= m_rs->fieldCount())
        return QString();
    return ValueText(m_rs->Value(i), m_rs->field(i).Type);
}

void Datacontrol::setText(int i, const QString &text)
{
    requireRecordset();
    if (i < 0 || i >= m_rs->fieldCount())
        throw DbError(DbError::Kind::NoSuchField, QStringLiteral("Item %1 not found in this collection.").arg(i));
    m_buffer.insert(i, text);
}

void Datacontrol::AddNew()
{
    requireRecordset();
    m_buffer.clear();
    m_adding = true;
}

void Datacontrol::UpdateRecord()
{
    requireRecordset();
    if (m_adding)
        m_rs->AddNew();
    else
        m_rs->Edit();
    try {
        // Only fields in the buffer are set; emptied text is stored as null, not "".
        for (auto it = m_buffer.constBegin(); it != m_buffer.constEnd(); ++it)
            m_rs->setValue(it.key(), it.value().isEmpty() ? QVariant() : QVariant(it.value()));
        m_rs->Update();
    } catch (...) {
        // The buffer and m_adding survive a failure, so UpdateRecord can be called again after a
        // correction.
        m_rs->CancelUpdate();
        throw;
    }
    clearEdits();
}

void Datacontrol::MoveFirst() { requireRecordset(); clearEdits(); m_rs->MoveFirst(); }
void Datacontrol::MoveNext() { requireRecordset(); clearEdits(); m_rs->MoveNext(); }
void Datacontrol::MovePrevious() { requireRecordset(); clearEdits(); m_rs->MovePrevious(); }
void Datacontrol::MoveLast() { requireRecordset(); clearEdits(); m_rs->MoveLast(); }

void Datacontrol::Delete()
{
    requireRecordset();
    clearEdits();
    m_rs->Delete();
}
