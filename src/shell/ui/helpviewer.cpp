#include "shell/ui/helpviewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QPointer<HelpViewer> g_viewer;
}

HelpViewer::HelpViewer() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Papyrion Help"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(720, 640);
}

HelpViewer *HelpViewer::instance()
{
    return g_viewer;
}

QStringList HelpViewer::topicsOf(const QString &html)
{
    QStringList topics;
    static const QRegularExpression anchor(QStringLiteral("\\b(?:id|name)\\s*=\\s*\"([^\"]+)\""));
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        topics << it.next().captured(1);
    return topics;
}

void HelpViewer::load(const QString &helpFile)
{
    if (helpFile == m_file && !m_topics.isEmpty())
        return;
    m_file = helpFile;
    QFile f(helpFile);
    if (!f.open(QIODevice::ReadOnly)) {
        m_topics.clear();
        m_browser->setPlainText(QStringLiteral("The help file %1 cannot be opened (%2).").arg(helpFile, f.errorString()));
        return;
    }
    const QString html = QString::fromUtf8(f.readAll());
    m_topics = topicsOf(html);
    m_browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    m_browser->setHtml(html);
}

HelpViewer *HelpViewer::showTopic(const QString &helpFile, const QString &topic)
{
    if (!g_viewer)
        g_viewer = new HelpViewer;
    HelpViewer *v = g_viewer;
    v->load(helpFile);
    v->m_topic = v->m_topics.contains(topic) ? topic : QString();
    v->m_browser->scrollToAnchor(v->m_topic.isEmpty() ? QStringLiteral("contents") : v->m_topic);
    v->show();
    v->raise();
    v->activateWindow();
    return v;
}

HelpViewer *HelpViewer::showTopicFor(const QString &helpFile, const QWidget *focus)
{
    if (!g_viewer)
        g_viewer = new HelpViewer;
    // The topics come from the file as the viewer reads it, once.
    g_viewer->load(helpFile);
    return showTopic(helpFile, HelpKeyFilter::topicFor(focus, g_viewer->m_topics));
}

HelpKeyFilter::HelpKeyFilter(std::function<QString()> helpFile, QObject *parent)
    : QObject(parent), m_file(std::move(helpFile))
{
}

QString HelpKeyFilter::topicFor(const QWidget *w, const QStringList &topics)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && topics.contains(w->objectName()))
            return w->objectName();
    return {};
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F1
        || static_cast<QKeyEvent *>(e)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return QObject::eventFilter(watched, e);
    HelpViewer::showTopicFor(m_file(), static_cast<QWidget *>(watched));
    return true;
}
