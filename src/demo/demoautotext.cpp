/*
 * Builds a small table of codes and expansions in one pass: creates it under a temporary name,
 * indexes it, fills it from the array below and renames it. A target that is already there ends
 * the call at once with success and `written` false. A database error or a failed rename removes
 * the temporary file before anything is returned.
 */
#include "demo/demoautotext.h"

#include "data/database.h"
#include "data/dberror.h"
#include "demo/log.h"

#include <QDir>
#include <QFile>
#include <iterator>

const DemoAutoTextCode DemoAutoTextCodes[] = {
    {"mr", "mister"},
    {"asap", "as soon as possible"},
    {"atn", "for the attention of"},
    {"ref", "with reference to"},
    {"encl", "enclosure"},
    {"pls", "please"},
    {"tks", "thank you for your letter of"},
    {"dsm", "Dear Sir or Madam"},
    {"yf", "Yours faithfully"},
    {"ys", "Yours sincerely"},
    {"inv", "invoice"},
    {"acc", "accounts department"},
    {"mgr", "manager"},
    {"cc", "copy to"},
};
// Counted here because the header declares the array without its length.
const int DemoAutoTextCodeCount = int(std::size(DemoAutoTextCodes));

bool WriteDemoAutoText(const QString &programDirectory, bool *written, QString *error)
{
    *written = false;
    const QDir dir(programDirectory);
    const QString target = dir.filePath(QStringLiteral("AUTOTEXT.MDB"));
    if (QFile::exists(target))
        return true;
    // Lies in the target's own folder, so the rename does not have to move data between drives.
    const QString part = dir.filePath(QStringLiteral(".part-AUTOTEXT.MDB"));
    QFile::remove(part);
    try {
        // This handle ends with the try block, before the file is renamed.
        auto db = Database::CreateDatabase(part, QStringLiteral("AUTOTEXT"),
            {{QStringLiteral("Code"), FieldType::Text, 12, {}},
                {QStringLiteral("Expansion"), FieldType::Memo, 0, {}}});
        db->createIndex(QStringLiteral("AUTOTEXT"), QStringLiteral("index1"), {QStringLiteral("Code")}, true);
        for (const DemoAutoTextCode &c : DemoAutoTextCodes)
            db->Execute(QStringLiteral("INSERT INTO [AUTOTEXT] ([Code], [Expansion]) VALUES (?, ?)"),
                {QString::fromUtf8(c.code), QString::fromUtf8(c.expansion)});
    } catch (const DbError &e) {
        QFile::remove(part);
        *error = QStringLiteral("Cannot make the AutoText database %1: %2").arg(target, e.text());
        return false;
    }
    // Another run may have put one there meanwhile; that one stays.
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        // QFile::rename does not overwrite, so a target found now counts as success.
        if (QFile::exists(target))
            return true;
        *error = QStringLiteral("Cannot make the AutoText database %1.").arg(target);
        return false;
    }
    *written = true;
    return true;
}
