#pragma once

#include <QString>

class QObject;
#include <optional>

// Every message box, input box and beep of the program goes through this seam, so that
// tests can answer them from a script and read their exact texts.
enum class PromptIcon { None,
    Information,
    Warning,
    Question,
    Critical };
enum class PromptButtons { Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryCancel };
enum class PromptAnswer { Ok,
    Cancel,
    Yes,
    No,
    Retry };

class Prompter {
public:
    virtual ~Prompter() = default;

    // An empty title means the application's own title.
    virtual PromptAnswer message(const QString &text, PromptIcon icon, PromptButtons buttons,
        const QString &title) = 0;
    // Returns nothing when the user cancels.
    virtual std::optional<QString> input(const QString &prompt, const QString &title,
        const QString &defaultText) = 0;
    virtual void beep() = 0;
    // A beep about one place (an entry that refused a value): besides the sound, a seam that
    // can show things marks the place and says what it expects, since many desktops have no
    // audible bell. The place is a widget; the seam's users below the widgets pass it as an
    // object.
    virtual void beepAt(QObject *place, const QString &expects)
    {
        (void)place;
        (void)expects;
        beep();
    }

    void warning(const QString &text, const QString &title = QString())
    {
        message(text, PromptIcon::Warning, PromptButtons::Ok, title);
    }
    void information(const QString &text, const QString &title = QString())
    {
        message(text, PromptIcon::Information, PromptButtons::Ok, title);
    }
    void plain(const QString &text, const QString &title = QString())
    {
        message(text, PromptIcon::None, PromptButtons::Ok, title);
    }
    PromptAnswer question(const QString &text, PromptButtons buttons, const QString &title = QString())
    {
        return message(text, PromptIcon::Question, buttons, title);
    }
};
