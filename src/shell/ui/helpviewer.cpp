/*
 * Shows the program's help in one reusable window with a search box. F1 comes in through
 * HelpKeyFilter and goes to showTopicFor, which loads the file, picks a topic from the names of
 * the surrounding widgets and hands on to showTopic; callers that know their topic start at
 * showTopic. Both share the viewer in g_viewer, whose topic list decides between the wanted topic
 * and the contents. The search works on the loaded document: it marks the matches, selects one and
 * reports its position in the status label.
 */
#include "shell/ui/helpviewer.h"

#include "shell/helpplacement.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Turns null by itself if the viewer is deleted, and the next request then makes a new one.
// Closing merely hides the viewer, as nothing here sets delete-on-close.
QPointer<HelpViewer> g_viewer;
const QSize wantedSize(720, 640);
const QSize narrowestSize(360, 240);

} // namespace

HelpViewer::HelpViewer()
    : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("Papyrion Help"));
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpText"));
    m_browser->setOpenExternalLinks(true);

    auto *contents = new QPushButton(QStringLiteral("&Contents"), this);
    contents->setObjectName(QStringLiteral("HelpContents"));
    connect(contents, &QPushButton::clicked, this, [this] {
        m_browser->scrollToAnchor(QStringLiteral("contents"));
    });
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search the help"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(QStringLiteral("Search the help"));
    auto *find = new QPushButton(QStringLiteral("&Find Next"), this);
    find->setObjectName(QStringLiteral("HelpFindNext"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("HelpSearchStatus"));
    // Reserving the width of a three-digit count keeps the search box from changing size as short
    // results come and go.
    m_status->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("999 of 999")));
    // Typing narrows the search where it stands; Enter and Find Next go on to the next place.
    connect(m_search, &QLineEdit::textChanged, this, [this] { search(false); });
    connect(m_search, &QLineEdit::returnPressed, this, &HelpViewer::findNext);
    connect(find, &QPushButton::clicked, this, &HelpViewer::findNext);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 6, 6, 0);
    bar->addWidget(contents);
    bar->addWidget(m_search, 1);
    bar->addWidget(find);
    bar->addWidget(m_status);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_browser);
    resize(wantedSize);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Window scope lets Escape work from the text as well as from the search box.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    m_browser->setFocus();
}

HelpViewer *HelpViewer::openViewer()
{
    return g_viewer;
}

QStringList HelpViewer::topicsOf(const QString &html)
{
    QStringList topics;
    // The values must stand in double quotes. An element with both id="x" and name="x" gives x
    // twice, which does not matter to a list that is asked what it contains.
    static const QRegularExpression anchor(QStringLiteral("\\b(?:id|name)\\s*=\\s*\"([^\"]+)\""));
    for (auto it = anchor.globalMatch(html); it.hasNext();)
        topics << it.next().captured(1);
    return topics;
}

void HelpViewer::load(const QString &helpFile)
{
    // A file that gave topics is not read again under the same path. A failed open or a file
    // without anchors leaves the list empty, so the next call tries again.
    if (helpFile == m_file && !m_topics.isEmpty())
        return;
    m_file = helpFile;
    QFile f(helpFile);
    if (!f.open(QIODevice::ReadOnly)) {
        // Topics left from the previous file would make the new path look loaded and block another
        // attempt.
        m_topics.clear();
        m_browser->setPlainText(QStringLiteral("The help file %1 cannot be opened (%2).").arg(helpFile, f.errorString()));
        return;
    }
    const QString html = QString::fromUtf8(f.readAll());
    m_topics = topicsOf(html);
    // Relative images and links are looked up in the help file's own folder.
    m_browser->setSearchPaths({QFileInfo(helpFile).absolutePath()});
    m_browser->setHtml(html);
}

HelpViewer *HelpViewer::showTopic(const QString &helpFile, const QString &topic, const QWidget *explained)
{
    if (!g_viewer)
        g_viewer = new HelpViewer;
    HelpViewer *v = g_viewer;
    v->load(helpFile);
    // An unknown topic is kept as empty, which sends the scroll below to "contents".
    v->m_topic = v->m_topics.contains(topic) ? topic : QString();
    // Must come before show: placeBeside asks isVisible to learn whether the viewer was already
    // open.
    v->placeBeside(explained);
    v->show();
    v->raise();
    v->activateWindow();
    // A place found before lies elsewhere now; the marks stay, and the search goes on from the
    // topic shown.
    QTextCursor at = v->m_browser->textCursor();
    at.clearSelection();
    v->m_browser->setTextCursor(at);
    v->m_status->clear();
    // Scrolled once shown: a window not yet laid out has no height to scroll in.
    v->m_browser->scrollToAnchor(v->m_topic.isEmpty() ? QStringLiteral("contents") : v->m_topic);
    return v;
}

HelpViewer *HelpViewer::showTopicFor(const QString &helpFile, const QWidget *focus)
{
    if (!g_viewer)
        g_viewer = new HelpViewer;
    // The topics come from the file as the viewer reads it, once.
    g_viewer->load(helpFile);
    // Needs the load above, since names are matched against this file's topics. The load inside
    // showTopic then returns at once if the file had anchors.
    const QString topic = HelpKeyFilter::topicFor(focus, g_viewer->m_topics);
    return showTopic(helpFile, topic, explainedWindow(focus, topic));
}

const QWidget *HelpViewer::explainedWindow(const QWidget *w, const QString &topic)
{
    // Climbs to the widget whose name gave the topic, so the help is put beside the window it
    // describes; if no ancestor has that name, the climb starts again at w.
    const QWidget *named = w;
    if (!topic.isEmpty())
        while (named && named->objectName() != topic)
            named = named->parentWidget();
    if (!named)
        named = w;
    // A window inside the master window is explained as the child window it is, frame and all.
    for (const QWidget *p = named; p; p = p->parentWidget()) {
        // Tested at each step on the way up, so from a field in a child window the climb stops at
        // that child's frame and does not reach the master window.
        if (qobject_cast<const QMdiSubWindow *>(p))
            return p;
        if (p->isWindow())
            return p;
    }
    // A null w skips both climbs and comes back as null, which placeBeside takes as leaving the
    // viewer where it is.
    return named;
}

void HelpViewer::placeBeside(const QWidget *explained)
{
    // F1 pressed inside the viewer must not make it move beside itself.
    if (!explained || explained->window() == this)
        return;
    // A top-level window's frame is already in screen coordinates; an embedded widget's position
    // is relative to its parent and has to be mapped.
    const QRect target = explained->isWindow() ? explained->frameGeometry()
                                               : QRect(explained->mapToGlobal(QPoint(0, 0)), explained->size());
    // Left where it is when it is already open beside the window.
    if (isVisible() && !frameGeometry().intersects(target))
        return;
    QScreen *screen = explained->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window manager frames the help window as it frames the program's other windows.
    const QWidget *top = explained->window();
    // Placement counts whole frames while resize counts the area inside, so the frame is added
    // before and taken off after. With a frame of 16 by 39, 720 by 640 is asked for as 736 by 679.
    const QSize frame = top->frameGeometry().size() - top->geometry().size();
    const QRect place = HelpWindowPlacement(target, wantedSize + frame, narrowestSize + frame, screen->availableGeometry());
    resize(place.size() - frame);
    move(place.topLeft());
}

bool HelpViewer::findNext()
{
    search(true);
    // The selection tells the result, because search clears it when nothing matches.
    return m_browser->textCursor().hasSelection();
}

void HelpViewer::search(bool next)
{
    const QString text = m_search->text();
    QList<QTextEdit::ExtraSelection> places;
    if (!text.isEmpty()) {
        QTextDocument *doc = m_browser->document();
        QTextEdit::ExtraSelection mark;
        mark.format.setBackground(QColor(0xff, 0xee, 0x80));
        // Each find goes on from the end of the last match, ignoring case, so matches come in
        // document order without overlap: "aa" is found twice in "aaaa".
        for (QTextCursor c = doc->find(text); !c.isNull(); c = doc->find(text, c)) {
            mark.cursor = c;
            places << mark;
        }
    }
    // An empty list also takes away the marks of the previous search.
    m_browser->setExtraSelections(places);
    QTextCursor current = m_browser->textCursor();
    if (places.isEmpty()) {
        current.clearSelection();
        m_browser->setTextCursor(current);
        m_status->setText(text.isEmpty() ? QString() : QStringLiteral("Not found."));
        return;
    }
    // The place selected now, or the place the reader has scrolled to.
    const int from = current.hasSelection()
        ? current.selectionStart()
        : m_browser->cursorForPosition(QPoint(0, 0)).position();
    // Next steps past the selected match, while typing may stay on it. With matches at 10, 40 and
    // 90 and the one at 40 selected, next goes to 90 and typing keeps 40; after 90, next wraps to
    // 10.
    qsizetype index = 0;
    while (index < places.size()
        && (next && current.hasSelection() ? places[index].cursor.selectionStart() <= from
                                           : places[index].cursor.selectionStart() < from))
        ++index;
    if (index == places.size())
        index = 0;
    m_browser->setTextCursor(places[index].cursor);
    m_browser->ensureCursorVisible();
    m_status->setText(QStringLiteral("%1 of %2").arg(index + 1).arg(places.size()));
}

// The path is asked for at each F1, so one set after the filter was installed is still used.
HelpKeyFilter::HelpKeyFilter(std::function<QString()> helpFile, QObject *parent)
    : QObject(parent)
    , m_file(std::move(helpFile))
{
}

// The nearest name wins, so a control with a topic of its own goes before its window. An empty
// result leads to the contents.
QString HelpKeyFilter::topicFor(const QWidget *w, const QStringList &topics)
{
    for (; w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && topics.contains(w->objectName()))
            return w->objectName();
    return {};
}

bool HelpKeyFilter::eventFilter(QObject *watched, QEvent *e)
{
    // F1 with a modifier passes on untouched, as do events for objects that are not widgets, such
    // as the native window that sees the key before the focused widget does.
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_F1
        || static_cast<QKeyEvent *>(e)->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return QObject::eventFilter(watched, e);
    HelpViewer::showTopicFor(m_file(), static_cast<QWidget *>(watched));
    return true;
}
