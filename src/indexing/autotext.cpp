/*
 * Finds the code in front of the caret, looks it up in an indexed table and reports which
 * characters to replace, leaving the edit itself to the caller. LookupAutoText gets the table from
 * OpenAutoText, which keeps it in the shared state, then cuts out the code, asks the table for its
 * expansion and adapts the first letter. The table is opened before the text is examined, so a
 * missing database is reported even when there is no code.
 */
#include "indexing/autotext.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "data/accessimport.h"
#include "data/database.h"
#include "data/dberror.h"
#include "data/recordset.h"
#include "indexing/log.h"

QString AutoTextDatabasePath(const QString &programDirectory)
{
    if (programDirectory.endsWith(u'/') || programDirectory.endsWith(u'\\'))
        return programDirectory + autotext::FileName;
    return programDirectory + u'/' + autotext::FileName;
}

QString AutoTextCode(const QString &textBeforeCaret)
{
    const QString tail = textBeforeCaret.right(autotext::CodeWindow);
    // Without a separator this stays -1 and the whole tail is returned; a separator right before
    // the caret gives an empty code.
    qsizetype cut = -1;
    for (qsizetype i = tail.size() - 1; i >= 0 && cut < 0; --i) {
        const QChar c = tail.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n')
            cut = i;
    }
    return tail.mid(cut + 1);
}

QString CasedExpansion(const QString &code, const QString &expansion)
{
    if (code.isEmpty() || expansion.isEmpty())
        return expansion;
    // The code "Br" turns "best regards" into "Best regards", while "br" leaves it alone.
    if (code.at(0).unicode() <= u'Z' && expansion.at(0).unicode() > u'[')
        return expansion.at(0).toUpper() + expansion.mid(1);
    return expansion;
}

AutoTextTable::AutoTextTable(const QString &path)
    : m_path(path)
{
    open();
}

void AutoTextTable::open()
{
    if (AccessFileKind(m_path) != AccessKind::None) {
        // The stamp is taken before the import, so a file that changes meanwhile no longer matches
        // it at the next lookup and is read again.
        m_accessStamp = AccessFileStamp(m_path);
        m_db = Database::open(CachedAccessImport(m_path), false, true);
    } else {
        m_accessStamp.clear();
        m_db = Database::open(m_path, false, true);
    }
    // The table and its index must be there, or the database counts as missing.
    openIndexed();
}

// Defined here, where Database is a complete type, as the unique_ptr needs that to delete it.
AutoTextTable::~AutoTextTable() = default;

std::unique_ptr<Recordset> AutoTextTable::openIndexed()
{
    auto rs = m_db->openRecordset(autotext::TableName);
    rs->setIndex(autotext::IndexName);
    return rs;
}

std::optional<QString> AutoTextTable::expansion(const QString &code)
{
    // A record set per lookup: one left standing on a row would hold a read lock, and the
    // database is shared, so that codes can be added while the program runs.
    if (!m_accessStamp.isEmpty() && AccessFileStamp(m_path) != m_accessStamp)
        open();
    const std::unique_ptr<Recordset> rs = openIndexed();
    rs->Seek(QStringLiteral("="), code);
    if (rs->NoMatch())
        return std::nullopt;
    // A table without a second field gives an empty text, which LookupAutoText reports as not
    // found.
    if (rs->fieldCount() < 2)
        return QString();
    return rs->Value(1).toString();
}

AutoTextTable *OpenAutoText(AppState &state)
{
    if (AutoTextTable *open = state.indexing.AutoTextDatabase.get())
        return open;
    const QString path = AutoTextDatabasePath(state.program.AppDirectory);
    try {
        auto table = std::make_shared<AutoTextTable>(path);
        state.indexing.AutoTextDatabase = table;
        // The shared state owns the table, so callers must not delete the pointer.
        return table.get();
    } catch (const DbError &e) {
        // The message names the file only; why it failed is for the log.
        qCWarning(lcIndexing) << "AutoText: cannot open" << path << ":" << e.text();
        state.prompter->warning(path.toUpper() + QStringLiteral(" database does not exist."));
        return nullptr;
    }
}

AutoTextResult LookupAutoText(AppState &state, const QString &text, int caret)
{
    AutoTextResult r;
    AutoTextTable *table = OpenAutoText(state);
    if (!table) {
        r.outcome = AutoTextResult::Outcome::NoDatabase;
        return r;
    }
    caret = std::clamp(caret, 0, int(text.size()));
    const QString code = AutoTextCode(text.left(caret));
    if (code.trimmed().isEmpty()) {
        r.outcome = AutoTextResult::Outcome::NoCode;
        return r;
    }
    std::optional<QString> found;
    try {
        found = table->expansion(code);
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "AutoText: looking up" << code << "failed:" << e.text();
        // The outcome is still its initial value, Failed.
        return r;
    }
    if (!found || found->isEmpty()) {
        state.prompter->beep();
        r.outcome = AutoTextResult::Outcome::NotFound;
        return r;
    }
    r.outcome = AutoTextResult::Outcome::Expand;
    // Counted back from the clamped caret: "see mfg" with the caret at 7 gives start 4 and length
    // 3.
    r.start = caret - int(code.size());
    r.length = int(code.size());
    r.replacement = CasedExpansion(code, *found);
    return r;
}
