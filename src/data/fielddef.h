#pragma once

#include <QList>
#include <QString>

// Field type codes as the windows test them: 7 and below are numeric or yes/no, 8 date/time,
// 10 text, 11 binary, 12 memo.
namespace FieldType {
constexpr int Boolean = 1;
constexpr int Byte = 2;
constexpr int Integer = 3;
constexpr int Long = 4;
constexpr int Currency = 5;
constexpr int Single = 6;
constexpr int Double = 7;
constexpr int Date = 8;
constexpr int Text = 10;
constexpr int Binary = 11;
constexpr int Memo = 12;
} // namespace FieldType

// One field of a table or a record set. Type and Size come from the column's declared type
// through FieldDefFromDeclaredType (the mapping table is documented in README.md).
struct FieldDef {
    QString Name;
    int Type = FieldType::Memo;
    int Size = 0;         // text: maximum length in characters; others: bytes of the kind
    QString DeclaredType; // as written in the table's definition, may be empty

    bool isNumeric() const;
};

// Yes/no and the number types: the codes up to Double.
inline bool IsNumericFieldType(int type) { return type >= FieldType::Boolean && type <= FieldType::Double; }
inline bool FieldDef::isNumeric() const { return IsNumericFieldType(Type); }

// The one mapping from a declared column type ("TEXT(40)", "LONG", "DATETIME", ...) to a field.
FieldDef FieldDefFromDeclaredType(const QString &name, const QString &declaredType);

// The declared type that CreateDatabase writes for a type code and size; it maps back to the
// same code and size.
QString DeclaredTypeFor(int type, int size);

// "Long", "Text", ... for messages.
QString FieldTypeName(int type);
