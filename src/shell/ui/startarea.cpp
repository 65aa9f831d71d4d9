/*
 * Shows one of two faces in the empty window area, depending on whether both a database and a
 * table are chosen. Both faces are built once in the constructor; refresh() then switches their
 * visibility and rewrites the texts that name the table and the image directory. Nearly all
 * buttons merely trigger the QActions passed in and follow their enabled state. Making the demo
 * archive is the exception: it runs on a worker thread, and its result comes back to the window
 * thread, where either a warning is shown or the demoMade callback runs. A caller that changes the
 * database or the image directory has to call refresh() itself.
 */
#include "shell/ui/startarea.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "widgets/screentwips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// Scales the inherited size, so a 10 point font gives a 13 point title.
QLabel *title(const QString &text, QWidget *parent)
{
    auto *l = wrapped(text, parent);
    QFont bold = l->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    l->setFont(bold);
    return l;
}

} // namespace

// The actions in `commands` are kept as plain pointers, and optional parts are decided here once:
// a command that is null or empty now gets no button later.
StartArea::StartArea(AppState &state, Commands commands, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_commands(std::move(commands))
{
    setObjectName(QStringLiteral("StartArea"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xf4, 0xf4, 0xf0));
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(screenPx(360), screenPx(240), screenPx(360), screenPx(240));
    column->setSpacing(screenPx(120));
    m_firstStart = buildFirstStart();
    m_nextSteps = buildNextSteps();
    column->addWidget(m_firstStart);
    column->addWidget(m_nextSteps);
    // Belongs to neither face, so it stays visible below whichever one is shown.
    if (m_commands.showTutorial) {
        auto *tutorial = new QPushButton(QStringLiteral("Read the Tutorial"), this);
        tutorial->setObjectName(QStringLiteral("StartTutorial"));
        connect(tutorial, &QPushButton::clicked, this, [this] { m_commands.showTutorial(); });
        column->addWidget(tutorial, 0, Qt::AlignLeft);
    }
    // With the width fixed, the wrapped texts decide the height, and adjustSize() changes only
    // that.
    setFixedWidth(screenPx(9000));
    // Comes last because it writes to labels and buttons that the two build functions create.
    refresh();
}

// Makes a button without a caption, which the caller sets; later changes of the action's text are
// not taken over. Without an action the button is disabled for good.
QPushButton *StartArea::commandButton(const QString &name, QAction *action, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    if (!action) {
        b->setEnabled(false);
        return b;
    }
    // Triggering the action, rather than calling its handler, runs whatever is connected to it,
    // just as its menu entry or key does.
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    auto follow = [b, action] { b->setEnabled(action->isEnabled()); };
    // Called once by hand, since changed() reports only later changes.
    follow();
    // The button is the context object, so the connection ends with it and the lambda cannot reach
    // a deleted button.
    connect(action, &QAction::changed, b, follow);
    return b;
}

QWidget *StartArea::buildFirstStart()
{
    auto *face = new QWidget(this);
    face->setObjectName(QStringLiteral("StartFirst"));
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(screenPx(120));
    column->addWidget(title(QStringLiteral("No database is selected yet."), face));
    column->addWidget(wrapped(QStringLiteral("Choose the database file and the table that your records are kept in:"), face));
    QPushButton *select = commandButton(QStringLiteral("StartDatabaseSelection"), m_commands.databaseSelection, face);
    select->setText(QStringLiteral("Database Selection (F9)"));
    column->addWidget(select, 0, Qt::AlignLeft);
    // A null action leaves out the whole offer, text included, where commandButton() alone would
    // give a disabled button.
    if (m_commands.newArchive) {
        column->addSpacing(screenPx(120));
        column->addWidget(wrapped(QStringLiteral("Or start an archive of your own: a new database with a table for "
                                                 "your documents (letters, invoices, contracts, personnel files, or "
                                                 "fields of your own)."),
            face));
        QPushButton *create = commandButton(QStringLiteral("StartNewArchive"), m_commands.newArchive, face);
        create->setText(QStringLiteral("Create a new archive\u2026"));
        column->addWidget(create, 0, Qt::AlignLeft);
    }
    // Without a maker, m_makeDemoButton and m_demoStatus stay null. makeDemo() uses both untested,
    // and is reached only through the button made here.
    if (m_commands.makeDemo) {
        column->addSpacing(screenPx(120));
        column->addWidget(wrapped(QStringLiteral("Or try the program on a demo archive: indexed letters with their "
                                                 "scanned pages, and an inbox of scans that wait to be indexed. It "
                                                 "is made in %1 and chosen at once.")
                                      .arg(m_commands.demoDirectory),
            face));
        m_makeDemoButton = new QPushButton(QStringLiteral("Make the Demo Archive"), face);
        m_makeDemoButton->setObjectName(QStringLiteral("StartMakeDemo"));
        connect(m_makeDemoButton, &QPushButton::clicked, this, &StartArea::makeDemo);
        column->addWidget(m_makeDemoButton, 0, Qt::AlignLeft);
        m_demoStatus = wrapped(QString(), face);
        m_demoStatus->setObjectName(QStringLiteral("StartDemoStatus"));
        // Hidden labels take no room in the layout; makeDemo() shows this one while the work runs.
        m_demoStatus->hide();
        column->addWidget(m_demoStatus);
    }
    return face;
}

// The title, two of the buttons and two of the texts are left empty here, because they depend on
// the state; refresh() fills them in.
QWidget *StartArea::buildNextSteps()
{
    auto *face = new QWidget(this);
    face->setObjectName(QStringLiteral("StartNext"));
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(screenPx(120));
    m_archiveTitle = title(QString(), face);
    m_archiveTitle->setObjectName(QStringLiteral("StartArchiveTitle"));
    column->addWidget(m_archiveTitle);
    column->addWidget(wrapped(QStringLiteral("What to do next:"), face));

    auto *steps = new QGridLayout;
    steps->setHorizontalSpacing(screenPx(180));
    steps->setVerticalSpacing(screenPx(120));
    // The text column takes all spare width, and the button column keeps to the width of its
    // widest button.
    steps->setColumnStretch(1, 1);
    m_queryButton = commandButton(QStringLiteral("StartQuery"), m_commands.query, face);
    steps->addWidget(m_queryButton, 0, 0, Qt::AlignTop);
    steps->addWidget(wrapped(QStringLiteral("Set up to three criteria (a field, an operator such as STARTS WITH, "
                                            "and a value) and press F8 again: the records found fill a grid, and "
                                            "F12 shows the pages of the one you are on."),
                         face),
        0, 1);
    m_imagingButton = commandButton(QStringLiteral("StartImaging"), m_commands.imaging, face);
    steps->addWidget(m_imagingButton, 1, 0, Qt::AlignTop);
    m_imagingText = wrapped(QString(), face);
    steps->addWidget(m_imagingText, 1, 1);
    QPushButton *edit = commandButton(QStringLiteral("StartDataEdit"), m_commands.dataEdit, face);
    edit->setText(QStringLiteral("Data Edit and Indexing (F11)"));
    steps->addWidget(edit, 2, 0, Qt::AlignTop);
    m_dataEditText = wrapped(QString(), face);
    steps->addWidget(m_dataEditText, 2, 1);
    column->addLayout(steps);
    return face;
}

void StartArea::refresh()
{
    // Both are needed: a database path without a table still counts as a first start.
    const bool chosen = !m_state.database.DatabasePath.isEmpty() && !m_state.database.TableName.isEmpty();
    m_firstStart->setVisible(!chosen);
    m_nextSteps->setVisible(chosen);
    if (chosen) {
        const QString table = m_state.database.TableName;
        // For the path /data/archive.db and the table LETTERS this reads "Table LETTERS of
        // archive.db". Both values go into one arg() call, so a "%2" inside a table name is not
        // taken for a placeholder.
        m_archiveTitle->setText(QStringLiteral("Table %1 of %2").arg(table, QFileInfo(m_state.database.DatabasePath).fileName()));
        m_queryButton->setText(QStringLiteral("Search %1 (F8)").arg(table));
        // The last image directory decides the wording of the imaging step; the button triggers
        // the same action either way.
        const QString inbox = m_state.preferences.LastImageDirectory;
        if (inbox.isEmpty()) {
            m_imagingButton->setText(QStringLiteral("Open an Image (F12)"));
            m_imagingText->setText(QStringLiteral("Choose an image file in the Open window, press F11 and type its "
                                                  "record; Ctrl+F12 then files the page in the document "
                                                  "directory."));
        } else {
            // The button has room for the last part of the path only: /scans/2024/inbox gives
            // "Open inbox (F12)". The text beside it shows the full path.
            m_imagingButton->setText(QStringLiteral("Open %1 (F12)").arg(QDir(inbox).dirName()));
            m_imagingText->setText(QStringLiteral("The Open window starts in %1. Choose a page there, press F11 "
                                                  "and type its record; Ctrl+F12 then files the page in the "
                                                  "document directory.")
                                       .arg(QDir::toNativeSeparators(inbox)));
        }
        m_dataEditText->setText(QStringLiteral("Look through the records of %1, and type new ones or change them.")
                                    .arg(table));
    }
    // The faces and their texts differ in height, so the area is fitted again after each change.
    adjustSize();
}

// Starts the work and returns at once; the rest happens in the handler of the watcher's finished
// signal.
void StartArea::makeDemo()
{
    // One run at a time: a second one would write to the same directory and set the override
    // cursor twice.
    if (m_makingDemo)
        return;
    m_makingDemo = true;
    m_makeDemoButton->setEnabled(false);
    m_demoStatus->setText(QStringLiteral("Making the demo archive in %1 ...").arg(m_commands.demoDirectory));
    m_demoStatus->show();
    adjustSize();
    // Applies to the whole application and is stacked, so it needs exactly one restore, done in
    // the handler below.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto *watcher = new QFutureWatcher<QString>(this);
    // Connected before setFuture(), so that even a very quick run cannot finish unnoticed. The
    // watcher lives on the window thread, so the handler may touch widgets.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        const QString error = watcher->result();
        watcher->deleteLater();
        QApplication::restoreOverrideCursor();
        // The flag, button and cursor are put back before the warning or the callback, so code run
        // from there finds makingDemo() false and a new attempt is possible.
        m_makingDemo = false;
        m_makeDemoButton->setEnabled(true);
        m_demoStatus->hide();
        // An empty text means success. On failure the area shrinks by the hidden status line, and
        // the first-start face stays for another try.
        if (!error.isEmpty()) {
            adjustSize();
            m_state.prompter->warning(error);
            return;
        }
        if (m_commands.demoMade)
            m_commands.demoMade();
    });
    // The function and the directory are copied for the worker, which therefore does not read this
    // widget's members.
    watcher->setFuture(QtConcurrent::run(m_commands.makeDemo, m_commands.demoDirectory));
}
