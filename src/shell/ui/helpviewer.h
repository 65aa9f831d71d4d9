#pragma once

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QTextBrowser;

// The program's help: an HTML file beside the executable (named like the executable, ".hlp"),
// shown in a window of its own at the contents or at the topic of the window in use. Topics are
// the anchors of the file, named like the windows (Editform, Litesearch, frmImage, ...). The
// window opens beside the window it explains, has a search box, and Escape closes it.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows (creating it once) the help window at `topic`; an empty or unknown topic shows the
    // contents. A missing or unreadable help file is said in the window itself. With `explained`,
    // the help window is put beside that window unless it is open beside it already.
    static HelpViewer *showTopic(const QString &helpFile, const QString &topic, const QWidget *explained = nullptr);
    // The same at the topic of the nearest window around `focus` that the file has a topic for,
    // beside that window.
    static HelpViewer *showTopicFor(const QString &helpFile, const QWidget *focus);
    // The help window made by an earlier call, or none; it is never made here.
    static HelpViewer *openViewer();

    QString helpFile() const { return m_file; }
    QString topic() const { return m_topic; }
    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *searchBox() const { return m_search; }
    QLabel *searchStatus() const { return m_status; }

    // The anchors of a help file's text: id="..." and name="...".
    static QStringList topicsOf(const QString &html);
    // The window the help for `w` explains: the window or child window around the widget named
    // `topic` (around `w` itself when no topic is given).
    static const QWidget *explainedWindow(const QWidget *w, const QString &topic);

    // Selects the next place of the search box's text after the one selected, starting again at
    // the top after the last; false when the text is nowhere.
    bool findNext();

private:
    HelpViewer();
    void load(const QString &helpFile);
    void placeBeside(const QWidget *explained);
    // Marks every place of the search text and selects one: with `next`, the one after the place
    // selected; else the one selected or the first below it (or below the top of the view).
    void search(bool next);

    QTextBrowser *m_browser = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_status = nullptr;
    QString m_file;
    QString m_topic;
    QStringList m_topics;
};

// F1 anywhere in the program: the help window opens at the topic of the nearest window (or
// control) around the focus that the help file has a topic for.
class HelpKeyFilter : public QObject {
    Q_OBJECT
public:
    HelpKeyFilter(std::function<QString()> helpFile, QObject *parent);

    // The topic for a widget: its own name or the nearest ancestor's that is a topic.
    static QString topicFor(const QWidget *w, const QStringList &topics);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    std::function<QString()> m_file;
};
