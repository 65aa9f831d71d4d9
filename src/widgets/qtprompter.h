#pragma once

#include "common/prompter.h"

#include <QRect>

class QWidget;

// Real dialogs: message boxes with the program's icons and buttons, input boxes, the bell.
// Boxes come up centred on the window they concern (the image or entry window in the master
// window, not the screen); a beep also marks its place, as many desktops have no audible bell.
class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QString applicationTitle)
        : m_title(std::move(applicationTitle))
    {
    }

    PromptAnswer message(const QString &text, PromptIcon icon, PromptButtons buttons,
        const QString &title) override;
    std::optional<QString> input(const QString &prompt, const QString &title,
        const QString &defaultText) override;
    void beep() override;
    void beepAt(QObject *place, const QString &expects) override;

    // The window a box concerns: the window inside the master window (an image or entry
    // window) that holds the focus, else the active top-level window; null without either.
    static QWidget *showingWindow();
    // Where a box of the size goes: centred on the window's rectangle, kept on the screen.
    static QRect centredOn(const QRect &window, const QSize &box, const QRect &screen);
    // The visible cue of a beep: the place flashes for a moment and the text (when there is
    // one) shows in a tooltip at the place and in its window's status line, if it has one.
    static void showCue(QWidget *place, const QString &expects);
    // How long the flash stays, in milliseconds.
    static constexpr int CueMs = 900;
    // How long after the beep the tooltip comes up.
    static constexpr int TipDelayMs = 150;

private:
    QString m_title;
};
