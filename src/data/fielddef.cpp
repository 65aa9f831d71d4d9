/*
 * Maps declared column types to field codes and sizes, and codes back to declared types and
 * display names. FieldDefFromDeclaredType splits a declaration into a word and a size, looks the
 * word up in kTypeWords, and falls back to substring tests when it is not there. DeclaredTypeFor
 * writes words that the table reads back as the same code, so the two must be changed together.
 * FieldTypeName is for display and its words are not meant to be parsed.
 */
#include "data/fielddef.h"

#include <QRegularExpression>

namespace {

// The lookup compares whole words after upper-casing and collapsing spaces, so an entry with a
// lower-case letter or a double space would not be found.
struct TypeWord {
    const char *word;
    int type;
};

// Whole declared type names (without a size in parentheses), upper case.
const TypeWord kTypeWords[] = {
    {"BIT", FieldType::Boolean},
    {"BOOLEAN", FieldType::Boolean},
    {"BOOL", FieldType::Boolean},
    {"YESNO", FieldType::Boolean},
    {"LOGICAL", FieldType::Boolean},
    {"BYTE", FieldType::Byte},
    {"TINYINT", FieldType::Byte},
    {"SHORT", FieldType::Integer},
    {"SMALLINT", FieldType::Integer},
    {"INT2", FieldType::Integer},
    {"LONG", FieldType::Long},
    {"INTEGER", FieldType::Long},
    {"INT", FieldType::Long},
    {"INT4", FieldType::Long},
    {"MEDIUMINT", FieldType::Long},
    {"BIGINT", FieldType::Long},
    {"INT8", FieldType::Long},
    {"COUNTER", FieldType::Long},
    {"AUTOINCREMENT", FieldType::Long},
    {"CURRENCY", FieldType::Currency},
    {"MONEY", FieldType::Currency},
    {"SINGLE", FieldType::Single},
    {"FLOAT4", FieldType::Single},
    {"DOUBLE", FieldType::Double},
    {"DOUBLE PRECISION", FieldType::Double},
    {"FLOAT", FieldType::Double},
    {"FLOAT8", FieldType::Double},
    {"REAL", FieldType::Double},
    {"NUMERIC", FieldType::Double},
    {"DECIMAL", FieldType::Double},
    {"NUMBER", FieldType::Double},
    {"DATETIME", FieldType::Date},
    {"DATE", FieldType::Date},
    {"TIME", FieldType::Date},
    {"TIMESTAMP", FieldType::Date},
    {"TEXT", FieldType::Text},
    {"VARCHAR", FieldType::Text},
    {"CHAR", FieldType::Text},
    {"CHARACTER", FieldType::Text},
    {"NVARCHAR", FieldType::Text},
    {"NCHAR", FieldType::Text},
    {"STRING", FieldType::Text},
    {"VARYING CHARACTER", FieldType::Text},
    {"NATIVE CHARACTER", FieldType::Text},
    {"ALPHANUMERIC", FieldType::Text},
    {"BINARY", FieldType::Binary},
    {"VARBINARY", FieldType::Binary},
    {"BLOB", FieldType::Binary},
    {"LONGBINARY", FieldType::Binary},
    {"OLEOBJECT", FieldType::Binary},
    {"OLE", FieldType::Binary},
    {"IMAGE", FieldType::Binary},
    {"GENERAL", FieldType::Binary},
    {"MEMO", FieldType::Memo},
    {"LONGTEXT", FieldType::Memo},
    {"LONGCHAR", FieldType::Memo},
    {"CLOB", FieldType::Memo},
    {"NOTE", FieldType::Memo},
    {"NTEXT", FieldType::Memo},
    {"MEDIUMTEXT", FieldType::Memo},
    {"HYPERLINK", FieldType::Memo},
};

// The length of a text field declared without a usable size.
constexpr int kDefaultTextSize = 255;

// Bytes taken by the kinds whose size does not depend on the declaration; others give 0.
// FieldDefFromDeclaredType sizes text and binary itself, so memo is what reaches the default from
// there.
int fixedSize(int type)
{
    switch (type) {
    case FieldType::Boolean:
        return 1;
    case FieldType::Byte:
        return 1;
    case FieldType::Integer:
        return 2;
    case FieldType::Long:
        return 4;
    case FieldType::Currency:
        return 8;
    case FieldType::Single:
        return 4;
    case FieldType::Double:
        return 8;
    case FieldType::Date:
        return 8;
    default:
        return 0;
    }
}

} // namespace

FieldDef FieldDefFromDeclaredType(const QString &name, const QString &declaredType)
{
    FieldDef f;
    f.Name = name;
    f.DeclaredType = declaredType;

    // Captures the words before the parenthesis and the first number in it: "TEXT (40)" gives
    // "TEXT" and 40, "DECIMAL(10,2)" gives "DECIMAL" and 10.
    static const QRegularExpression sizeRe(QStringLiteral("^\\s*([^(]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,[^)]*)?\\))?\\s*$"));
    const auto m = sizeRe.match(declaredType);
    // Text after the closing parenthesis defeats the pattern. "INT(10) UNSIGNED" is then taken
    // whole, loses " UNSIGNED" below, misses the table as "INT(10)" and becomes Long through the
    // "INT" test.
    QString word = m.hasMatch() ? m.captured(1) : declaredType.trimmed();
    word = word.simplified().toUpper();
    word.remove(QStringLiteral(" UNSIGNED"));
    // 9 is the length of "UNSIGNED " with its space: "UNSIGNED BIG INT" becomes "BIG INT".
    if (word.startsWith(QStringLiteral("UNSIGNED ")))
        word = word.mid(9);
    const QString sizeText = m.hasMatch() ? m.captured(2) : QString();

    // -1 means not found; the real codes start at 1.
    int type = -1;
    for (const TypeWord &tw : kTypeWords)
        if (word == QLatin1String(tw.word)) {
            type = tw.type;
            break;
        }
    // The order of these tests decides words that fit several: "INT" comes first, as in SQLite, so
    // "POINT" becomes Long. The date test comes near the end and catches names such as
    // "DATETIME2". What fits nothing becomes Double.
    if (type < 0) {
        // Anything else follows the engine's own affinity rules, so that a column keeps the
        // kind of values SQLite will store in it.
        if (word.isEmpty())
            type = FieldType::Memo;
        else if (word.contains(QLatin1String("INT")))
            type = FieldType::Long;
        else if (word.contains(QLatin1String("CHAR")) || word.contains(QLatin1String("TEXT")))
            type = FieldType::Text;
        else if (word.contains(QLatin1String("CLOB")))
            type = FieldType::Memo;
        else if (word.contains(QLatin1String("BLOB")))
            type = FieldType::Binary;
        else if (word.contains(QLatin1String("REAL")) || word.contains(QLatin1String("FLOA"))
            || word.contains(QLatin1String("DOUB")))
            type = FieldType::Double;
        else if (word.contains(QLatin1String("DATE")) || word.contains(QLatin1String("TIME")))
            type = FieldType::Date;
        else
            type = FieldType::Double;
    }
    f.Type = type;
    if (type == FieldType::Text) {
        // toInt fails on an empty size and on one too large for an int; those and "TEXT(0)" all
        // get the default of 255.
        bool ok = false;
        const int n = sizeText.toInt(&ok);
        f.Size = ok && n > 0 ? n : kDefaultTextSize;
    } else if (type == FieldType::Binary) {
        // Without a declared size this is 0, while "BINARY(16)" gives 16.
        f.Size = sizeText.toInt();
    } else {
        // A size in the declaration is ignored for these kinds: "DECIMAL(10,2)" is a Double of 8
        // bytes.
        f.Size = fixedSize(type);
    }
    return f;
}

// Each word must stand in kTypeWords under the same code. That is why Integer is written as
// "SHORT": "INTEGER" would read back as Long. The size is used for text alone.
QString DeclaredTypeFor(int type, int size)
{
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("YESNO");
    case FieldType::Byte:
        return QStringLiteral("BYTE");
    case FieldType::Integer:
        return QStringLiteral("SHORT");
    case FieldType::Long:
        return QStringLiteral("LONG");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::Single:
        return QStringLiteral("SINGLE");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::Date:
        return QStringLiteral("DATETIME");
    case FieldType::Text:
        // A size of 0 or less is written as TEXT(255), the same length that a bare "TEXT" reads
        // back as.
        return QStringLiteral("TEXT(%1)").arg(size > 0 ? size : kDefaultTextSize);
    case FieldType::Binary:
        return QStringLiteral("LONGBINARY");
    // Codes without a case of their own are written as memo, the same fallback FieldTypeName uses.
    default:
        return QStringLiteral("MEMO");
    }
}

// These words differ from declared types. "Integer" here is the two-byte kind, and "Yes/No" passed
// to FieldDefFromDeclaredType would come back as Double.
QString FieldTypeName(int type)
{
    switch (type) {
    case FieldType::Boolean:
        return QStringLiteral("Yes/No");
    case FieldType::Byte:
        return QStringLiteral("Byte");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Long:
        return QStringLiteral("Long");
    case FieldType::Currency:
        return QStringLiteral("Currency");
    case FieldType::Single:
        return QStringLiteral("Single");
    case FieldType::Double:
        return QStringLiteral("Double");
    case FieldType::Date:
        return QStringLiteral("Date/Time");
    case FieldType::Text:
        return QStringLiteral("Text");
    case FieldType::Binary:
        return QStringLiteral("Binary");
    default:
        return QStringLiteral("Memo");
    }
}
