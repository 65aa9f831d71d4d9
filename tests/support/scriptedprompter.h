#pragma once

#include "common/prompter.h"

#include <QList>
#include <QQueue>
#include <QString>

// Answers prompts from a script and records every one of them. A prompt that nobody scripted
// fails the running test (a real modal box would hang it) and is answered with Cancel.
class ScriptedPrompter : public Prompter {
public:
    struct Record {
        enum Kind { Message,
            Input,
            Beep } kind = Message;
        QString text;
        QString title;
        PromptIcon icon = PromptIcon::None;
        PromptButtons buttons = PromptButtons::Ok;
    };

    // Queue the answer for the next message box.
    void answer(PromptAnswer a) { m_answers.enqueue(a); }
    // Queue the text typed into the next input box (nullopt = Cancel).
    void answerInput(std::optional<QString> text) { m_inputs.enqueue(text); }
    // Message boxes with only an OK button need no script when this is on.
    void acceptOkBoxes(bool on = true) { m_acceptOk = on; }

    PromptAnswer message(const QString &text, PromptIcon icon, PromptButtons buttons,
        const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
        const QString &defaultText) override;
    void beep() override;
    // Recorded as a beep whose text is what the place expects.
    void beepAt(QObject *place, const QString &expects) override;

    const QList<Record> &records() const { return m_records; }
    QStringList texts() const; // the texts of message and input boxes, in order
    int beeps() const;
    int pendingAnswers() const { return int(m_answers.size() + m_inputs.size()); }
    void clear() { m_records.clear(); }

private:
    QQueue<PromptAnswer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QList<Record> m_records;
    bool m_acceptOk = false;
};
