#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Every failure of the database layer is thrown as a DbError. Windows show text() as the
// engine's error description; kind() lets a caller single out a type mismatch (or a missing
// file, a locked database, ...) without parsing the text.
class DbError : public std::exception {
public:
    enum class Kind {
        NoSuchFile,   // the path names nothing
        NotADatabase, // the file exists but is not a database this engine reads
        CannotOpen,   // permissions, a folder, an I/O failure
        Locked,       // another program holds the database
        Damaged,      // the file claims to be a database but its content is broken
        NoSuchTable,
        NoSuchField,
        NoSuchIndex,
        Statement,        // the engine rejected a statement
        TypeMismatch,     // a value does not fit its field; nothing was stored
        Constraint,       // the table refused the row (NOT NULL, UNIQUE, ...); nothing was stored
        NoCurrentRecord,  // at BOF/EOF, or the current record was deleted
        NotUpdatable,     // the record set or database cannot be changed
        InvalidOperation, // e.g. Update without AddNew/Edit
        Other,
    };

    DbError(Kind kind, QString text, QString field = QString())
        : m_kind(kind)
        , m_text(std::move(text))
        , m_field(std::move(field))
        , m_utf8(m_text.toUtf8())
    {
    }

    Kind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    // The field whose value was refused (a type mismatch); empty when no one field is to blame.
    const QString &field() const { return m_field; }
    bool isTypeMismatch() const { return m_kind == Kind::TypeMismatch; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Kind m_kind;
    QString m_text;
    QString m_field;
    QByteArray m_utf8;
};
