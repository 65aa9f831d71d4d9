/*
 * Runs a small MDI child window in which the user browses to a directory and picks a graphics
 * format. A browsed directory goes straight into the shared m_state.indexing.DocumentDirectory,
 * while the format, the target's box and the saved settings wait for ok(). showFor() opens the
 * window or brings back an open one, and activating it copies the target's text into the state
 * again. The target is a plain pointer that this window does not own: targetGone() clears it, and
 * activate() and ok() test it before use.
 */
#include "indexing/ui/savedirform.h"

#include "widgets/helpkey.h"

#include "common/appstate.h"
#include "common/settings.h"
#include "indexing/log.h"
#include "indexing/ui/documentdirectorytarget.h"
#include "widgets/dirlistbox.h"
#include "widgets/drivelistbox.h"
#include "widgets/mainframe.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// Either slash counts as an ending, so "/" stays "/" and "/data/in" becomes "/data/in/". Empty
// text would come back as a bare separator.
QString withSeparator(const QString &dir)
{
    if (dir.endsWith(u'/') || dir.endsWith(u'\\'))
        return dir;
    return dir + QDir::separator();
}

} // namespace

Savedirform::Savedirform(DocumentDirectoryTarget &target, MainFrame &master, QWidget *parent)
    : QWidget(parent)
    , m_target(&target)
    , m_master(master)
    , m_state(master.state())
{
    setObjectName(QStringLiteral("Savedirform"));
    setWindowTitle(QStringLiteral("Document Directory"));
    setAccessibleName(windowTitle());
    // Closing destroys the form, so a pointer kept from showFor() is no longer valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto named = [](QWidget *w, const char *name, const QString &accessible) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(accessible);
    };
    auto *label1 = new QLabel(QStringLiteral("Graphics Format"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_formatlist = new QComboBox(this);
    named(m_formatlist, "Formatlist", QStringLiteral("Graphics Format"));
    m_formatlist->setEditable(false);
    label1->setBuddy(m_formatlist);
    auto *dirLabel = new QLabel(QStringLiteral("Directory"), this);
    dirLabel->setObjectName(QStringLiteral("Label3(1)"));
    m_dir1 = new DirListBox(this);
    named(m_dir1, "Dir1", QStringLiteral("Directory"));
    dirLabel->setBuddy(m_dir1);
    auto *driveLabel = new QLabel(QStringLiteral("Drive"), this);
    driveLabel->setObjectName(QStringLiteral("Label3(2)"));
    m_drive1 = new DriveListBox(this);
    named(m_drive1, "Drive1", QStringLiteral("Drive"));
    driveLabel->setBuddy(m_drive1);
    auto *selectedLabel = new QLabel(QStringLiteral("Selected Directory:"), this);
    selectedLabel->setObjectName(QStringLiteral("Label3(0)"));
    m_directorybox = new QLabel(this);
    named(m_directorybox, "Directorybox", QStringLiteral("Selected Directory"));
    QPalette red = m_directorybox->palette();
    red.setColor(QPalette::WindowText, QColor(128, 0, 0));
    m_directorybox->setPalette(red);
    // showFor() fixes the size of the subwindow, so a long path has to wrap instead of widening
    // the label.
    m_directorybox->setWordWrap(true);
    m_okbutton = new QPushButton(QStringLiteral("&OK"), this);
    named(m_okbutton, "OKbutton", QStringLiteral("OK"));
    m_closebutton = new QPushButton(QStringLiteral("&Close"), this);
    named(m_closebutton, "closebutton", QStringLiteral("Close"));

    auto *grid = new QGridLayout(this);
    auto *menus = new QMenuBar(this);
    QMenu *help = menus->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(QStringLiteral("Online &Help"), this, [] { SendHelpKey(); });
    grid->setMenuBar(menus);
    grid->addWidget(label1, 0, 0, 1, 2);
    grid->addWidget(m_formatlist, 1, 0, 1, 2);
    grid->addWidget(dirLabel, 2, 0, 1, 2);
    grid->addWidget(m_dir1, 3, 0, 1, 2);
    grid->addWidget(driveLabel, 4, 0, 1, 2);
    grid->addWidget(m_drive1, 5, 0, 1, 2);
    grid->addWidget(selectedLabel, 6, 0, 1, 2);
    grid->addWidget(m_directorybox, 7, 0, 1, 2);
    grid->addWidget(m_okbutton, 8, 0);
    grid->addWidget(m_closebutton, 8, 1);
    m_dir1->setMinimumSize(screenPx(3000), screenPx(2400));

    connect(m_okbutton, &QPushButton::clicked, this, &Savedirform::ok);
    connect(m_closebutton, &QPushButton::clicked, this, &Savedirform::closeWindow);
    connect(m_dir1, &DirListBox::pathChanged, this, &Savedirform::directoryChanged);
    // This handler only moves the directory list; the state and the label follow from pathChanged.
    // A root that cannot be shown is logged, with no message to the user.
    connect(m_drive1, &DriveListBox::driveChanged, this, [this](const QString &root) {
        if (!m_dir1->setPath(root))
            qCInfo(lcIndexing) << "document directory window: cannot show drive" << root;
    });

    // Load: the formats, the remembered one chosen, the entry window's directory shown. The
    // list itself starts in the program's current directory.
    for (int i = 0; i < 15 && i < m_state.program.GraphicsFormats.size(); ++i)
        m_formatlist->addItem(m_state.program.GraphicsFormats.at(i));
    const double type = ReadNumberSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("FileType"),
        QStringLiteral("99"), 5);
    if (type != 99) // 99: no format remembered
        m_state.indexing.CommitFormatIndex = int(type);
    // A remembered 3 has replaced the index in the state by now. With 99 an index already there is
    // kept, and 0 serves if there is none.
    const int index = m_state.indexing.CommitFormatIndex.value_or(0);
    // An index outside the list, such as 12 with 8 formats loaded, selects the first entry. The
    // state keeps its 12 until ok() stores the index really selected.
    m_formatlist->setCurrentIndex(index >= 0 && index < m_formatlist->count() ? index : 0);
    const QString dirbox = m_target->documentDirectoryText();
    m_directorybox->setText(dirbox.isEmpty() ? QString() : withSeparator(dirbox));
    // The drive follows the directory list, not the target's text, so the label can name a
    // directory elsewhere until the user browses.
    m_drive1->showDriveOf(m_dir1->path());
}

// Drops the last character without looking at it, so pass only text that withSeparator() has
// ended: "/data/in/" gives "/data/in", while "/" and empty text come back unchanged.
QString Savedirform::dirboxText(const QString &documentDirectory)
{
    if (documentDirectory.size() <= 1)
        return documentDirectory;
    return documentDirectory.left(documentDirectory.size() - 1);
}

// Keeps one form per MDI area. A form found open is restored where it stands, without place(), so
// it stays where the user moved it.
Savedirform *Savedirform::showFor(DocumentDirectoryTarget &target, QWidget *beside, MainFrame &master)
{
    QMdiArea *mdi = master.mdiArea();
    for (QMdiSubWindow *sub : mdi->subWindowList())
        if (auto *form = qobject_cast<Savedirform *>(sub->widget())) {
            sub->showNormal();
            mdi->setActiveSubWindow(sub);
            // Called directly because subWindowActivated is not emitted when the subwindow is
            // already the active one.
            form->activate();
            return form;
        }
    auto *form = new Savedirform(target, master);
    // The subwindow becomes the form's parent here; place() and closeWindow() find it through
    // parentWidget().
    QMdiSubWindow *sub = mdi->addSubWindow(form, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(form->windowTitle());
    // The form is the context object, so the connection ends with it and the lambda cannot run on
    // a destroyed form. The signal reports every subwindow, and null when none is active, hence
    // the comparison.
    connect(mdi, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow *w) {
        if (w == sub)
            form->activate();
    });
    sub->adjustSize();
    sub->setFixedSize(sub->size());
    form->place(beside);
    sub->show();
    mdi->setActiveSubWindow(sub);
    form->activate();
    return form;
}

void Savedirform::place(const QWidget *beside)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub || !beside)
        return;
    // With the entry window at x 500, a width of 300 and a gap of 1 pixel, this gives 199. At x
    // 200 the result would be negative, so 0 is used and the two windows overlap.
    sub->move(std::max(0, beside->x() - sub->width() - screenPx(15)), beside->y());
}

void Savedirform::activate()
{
    if (!m_target)
        return;
    const QString dirbox = m_target->documentDirectoryText();
    // With no directory chosen yet there is nothing to take; a bare separator would make the
    // root the document directory.
    if (dirbox.isEmpty())
        return;
    // The target's text wins over a directory browsed but not confirmed with OK. The directory
    // list itself does not move.
    m_state.indexing.DocumentDirectory = withSeparator(dirbox);
    m_directorybox->setText(m_state.indexing.DocumentDirectory);
}

void Savedirform::directoryChanged(const QString &path)
{
    // Commits go to the browsed directory at once, before OK.
    m_state.indexing.DocumentDirectory = withSeparator(path);
    m_directorybox->setText(m_state.indexing.DocumentDirectory);
}

void Savedirform::ok()
{
    if (!m_target) {
        closeWindow();
        return;
    }
    // Read before events are processed below, so the index saved at the end matches the format
    // handed to the target.
    const int index = m_formatlist->currentIndex();
    m_state.indexing.CommitFormat = m_formatlist->currentText();
    m_state.indexing.CommitFormatIndex = index;
    m_target->formatChosen(m_state.indexing.CommitFormat);
    if (!m_state.indexing.DocumentDirectory.isEmpty())
        m_target->setDocumentDirectoryText(dirboxText(m_state.indexing.DocumentDirectory));
    QApplication::processEvents();
    // The events let run may have closed the entry window.
    if (!m_target) {
        closeWindow();
        return;
    }
    // Both records take the text back from the target, so they hold what its box shows after the
    // events have run.
    WriteSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), m_target->documentDirectoryText());
    RememberDocumentDirectory(m_state, m_state.database.DatabasePath, m_target->documentDirectoryText());
    // The number is a position in GraphicsFormats, so reordering that list changes which format a
    // saved setting selects.
    WriteSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("FileType"), u' ' + QString::number(index));
    closeWindow();
}

void Savedirform::targetGone()
{
    // Cleared before the close is queued, so an activation arriving in between returns at once
    // from activate(). Qt drops the queued call if the form is destroyed first.
    m_target = nullptr;
    // Not at once: the target goes while its own window is being destroyed.
    QMetaObject::invokeMethod(this, &Savedirform::closeWindow, Qt::QueuedConnection);
}

void Savedirform::closeWindow()
{
    // Closing the subwindow closes the form inside it too. A form that was never put into an MDI
    // area has no such parent and closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}
