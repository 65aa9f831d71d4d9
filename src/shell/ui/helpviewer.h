#pragma once

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <functional>

class QTextBrowser;

// The program's help: an HTML file beside the executable (named like the executable, ".hlp"),
// shown in a window of its own at the contents or at the topic of the window in use. Topics are
// the anchors of the file, named like the windows (Editform, Litesearch, frmImage, ...).
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows (creating it once) the help window at `topic`; an empty or unknown topic shows the
    // contents. A missing or unreadable help file is said in the window itself.
    static HelpViewer *showTopic(const QString &helpFile, const QString &topic);
    // The same at the topic of the nearest window around `focus` that the file has a topic for.
    static HelpViewer *showTopicFor(const QString &helpFile, const QWidget *focus);
    static HelpViewer *instance();

    QString helpFile() const { return m_file; }
    QString topic() const { return m_topic; }
    QTextBrowser *browser() const { return m_browser; }

    // The anchors of a help file's text: id="..." and name="...".
    static QStringList topicsOf(const QString &html);

private:
    HelpViewer();
    void load(const QString &helpFile);

    QTextBrowser *m_browser = nullptr;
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
