/*
 * Logs a prompt before looking for its answer, so one that nobody scripted still appears in the
 * records. Message boxes and input boxes take their answers from two separate queues, first in,
 * first out. A script therefore fixes the order within each kind, not between the two.
 */
#include "support/scriptedprompter.h"

#include <QTest>

PromptAnswer ScriptedPrompter::message(const QString &text, PromptIcon icon, PromptButtons buttons,
    const QString &title)
{
    m_records.append({Record::Message, text, title, icon, buttons});
    if (!m_answers.isEmpty())
        return m_answers.dequeue();
    // A queued answer comes first, so a scripted reply to an OK-only box is used up even with this
    // switch on.
    if (m_acceptOk && buttons == PromptButtons::Ok)
        return PromptAnswer::Ok;
    // qFail() marks the test as failed but returns here, so the caller still needs an answer.
    QTest::qFail(qPrintable(QStringLiteral("unexpected message box: ") + text), __FILE__, __LINE__);
    return PromptAnswer::Cancel;
}

std::optional<QString> ScriptedPrompter::input(const QString &prompt, const QString &title,
    const QString &)
{
    m_records.append({Record::Input, prompt, title, PromptIcon::None, PromptButtons::OkCancel});
    if (!m_inputs.isEmpty())
        return m_inputs.dequeue();
    QTest::qFail(qPrintable(QStringLiteral("unexpected input box: ") + prompt), __FILE__, __LINE__);
    return std::nullopt;
}

void ScriptedPrompter::beep()
{
    m_records.append({Record::Beep, QString(), QString(), PromptIcon::None, PromptButtons::Ok});
}

void ScriptedPrompter::beepAt(QObject *, const QString &expects)
{
    m_records.append({Record::Beep, expects, QString(), PromptIcon::None, PromptButtons::Ok});
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Record &r : m_records)
        if (r.kind != Record::Beep)
            out << r.text;
    return out;
}

int ScriptedPrompter::beeps() const
{
    int n = 0;
    for (const Record &r : m_records)
        n += r.kind == Record::Beep;
    return n;
}
