#pragma once

#include "common/prompter.h"

class QWidget;

// Real dialogs: message boxes with the program's icons and buttons, input boxes, the bell.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QString applicationTitle) : m_title(std::move(applicationTitle)) {}

    PromptAnswer message(const QString &text, PromptIcon icon, PromptButtons buttons,
                         const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
                                 const QString &defaultText) override;
    void beep() override;

private:
    QString m_title;
};
