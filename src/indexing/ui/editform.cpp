#include "indexing/ui/editform.h"

#include "widgets/helpkey.h"
#include "widgets/menuentries.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
#include "widgets/toolbaricons.h"
#include "widgets/windowswitcher.h"
#include "widgets/windowlist.h"
#include "data/database.h"
#include "data/dberror.h"
#include "indexing/autotext.h"
#include "indexing/commitchecks.h"
#include "indexing/dubfilename.h"
#include "indexing/entryaids.h"
#include "indexing/entryrecordsource.h"
#include "indexing/entryvalues.h"
#include "indexing/log.h"
#include "widgets/picturebutton.h"
#include "indexing/serialfilename.h"
#include "indexing/ui/editbuttonpictures.h"
#include "indexing/ui/savedirform.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

const char *const hoverTexts[4] = {"Clear screen", "Confirm transaction", "Next record", "Prior record"};
constexpr int ButtonWidth = 420;
constexpr int ButtonHeight = 360;
const QColor FocusColour(255, 255, 128);
// Characters the file name box takes when typed.
constexpr int FileNameBoxLength = 8;

void setBase(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}

} // namespace

Editform::Editform(MainFrame &master, QWidget *parent)
    : QWidget(parent)
    , m_master(master)
    , m_state(master.state())
    , m_activeImage(activeImageFromState(master.state().imaging))
{
    setObjectName(QStringLiteral("Editform"));
    setProperty("tag", QStringLiteral("Edit"));
    setWindowTitle(QStringLiteral("Data Edit and Indexing"));
    setAccessibleName(windowTitle());
    setWindowIcon(QIcon(toolbarPicture(1, QSize(16, 16), false)));
    setMouseTracking(true);
    setAutoFillBackground(true);

    buildToolbar();
    buildFrame();
    buildEntries();
    buildMenus();
}

Editform::~Editform()
{
    // The next activation after a reload must always look the image's records up again.
    m_state.indexing.LastActivatedImage.reset();
}

void Editform::buildToolbar()
{
    const QSize size(screenPx(ButtonWidth), screenPx(ButtonHeight));
    for (int i = 0; i < 4; ++i) {
        auto *b = new PictureButton(i, QString::fromLatin1(hoverTexts[i]), size, editButtonPicture, this);
        connect(b, &PictureButton::hovered, this, [this](int index) { m_actionbox->setText(m_buttons[index]->hoverText()); });
        m_buttons.append(b);
    }
    // Left to right: prior, next, clear screen, confirm.
    int left = 60;
    for (int i : {3, 2, 0, 1}) {
        m_buttons[i]->move(screenPx(left), screenPx(30));
        left += ButtonWidth;
    }

    m_actionbox = new QLabel(this);
    m_actionbox->setObjectName(QStringLiteral("Actionbox"));
    m_actionbox->setAccessibleName(QStringLiteral("Actionbox"));
    m_actionbox->setMouseTracking(true);
    m_actionbox->installEventFilter(this);
    QFont bold = m_actionbox->font();
    bold.setBold(true);
    m_actionbox->setFont(bold);

    m_utility = new QLineEdit(this);
    m_utility->setObjectName(QStringLiteral("Utility"));
    m_utility->setAccessibleName(QStringLiteral("Utility"));
    m_utility->setFrame(false);
    QPalette pal = m_utility->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    m_utility->setPalette(pal);
    m_utility->installEventFilter(this);
}

void Editform::buildFrame()
{
    m_frame1 = new QGroupBox(QStringLiteral("Image File (optional)"), this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setAccessibleName(m_frame1->title());
    m_frame1->setMouseTracking(true);
    m_frame1->installEventFilter(this);
    QFont small = m_frame1->font();
    small.setPointSizeF(std::min<qreal>(small.pointSizeF(), 7.5));
    m_frame1->setFont(small);

    auto named = [](QWidget *w, const char *name, const QString &accessible) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAccessibleName(accessible);
    };
    auto *dirCaption = new QLabel(QStringLiteral("Directory"), m_frame1);
    dirCaption->setObjectName(QStringLiteral("Dirlabel"));
    m_dirbox = new QLabel(m_frame1);
    named(m_dirbox, "Dirbox", QStringLiteral("Directory"));
    m_dirbox->setFrameShape(QFrame::Box);
    m_dirbox->setFrameShadow(QFrame::Plain);
    m_dirbox->setAutoFillBackground(true);
    m_dirbox->installEventFilter(this);
    m_dirbox->setCursor(Qt::PointingHandCursor);
    m_browsebutton = new QPushButton(QStringLiteral("..."), m_frame1);
    named(m_browsebutton, "Browsebutton", QStringLiteral("Browse directory"));
    connect(m_browsebutton, &QPushButton::clicked, this, &Editform::showDocumentDirectory);

    m_fileboxlabel = new QLabel(QStringLiteral("File Name "), m_frame1);
    named(m_fileboxlabel, "Fileboxlabel", QStringLiteral("File Name"));
    m_filenamebox = new QLineEdit(m_frame1);
    named(m_filenamebox, "Filenamebox", QStringLiteral("File Name"));
    m_filenamebox->setMaxLength(FileNameBoxLength);
    m_filenamebox->installEventFilter(this);
    connect(m_filenamebox, &QLineEdit::textChanged, this, [this](const QString &t) { m_state.indexing.RememberedFileName = t; });
    m_fileboxlabel->setBuddy(m_filenamebox);

    m_confirm[0] = new QPushButton(QStringLiteral("Commit &New"), m_frame1);
    named(m_confirm[0], "Confirmbutton(0)", QStringLiteral("Commit New"));
    m_confirm[1] = new QPushButton(QStringLiteral("Commit &Append"), m_frame1);
    named(m_confirm[1], "Confirmbutton(1)", QStringLiteral("Commit Append"));
    m_dubbutton = new QPushButton(QStringLiteral("&Dub"), m_frame1);
    named(m_dubbutton, "Dubbutton", QStringLiteral("Dub"));
    m_nextnumberbox = new QPushButton(QStringLiteral("&Incr"), m_frame1);
    named(m_nextnumberbox, "Nextnumberbox", QStringLiteral("Incr"));
    m_autodub = new QCheckBox(QStringLiteral("Auto-Dub"), m_frame1);
    named(m_autodub, "Autodub", QStringLiteral("Auto-Dub"));
    m_autodelete = new QCheckBox(QStringLiteral("Auto-Del"), m_frame1);
    named(m_autodelete, "Autodelete", QStringLiteral("Auto-Del"));
    connect(m_confirm[0], &QPushButton::clicked, this, [this] { commitImage(0); });
    connect(m_confirm[1], &QPushButton::clicked, this, [this] { commitImage(1); });
    connect(m_nextnumberbox, &QPushButton::clicked, this, &Editform::incrementFileNameBox);
    connect(m_autodelete, &QCheckBox::clicked, this, &Editform::autodeleteClicked);

    connect(m_dubbutton, &QPushButton::clicked, this, [this] {
        if (QLineEdit *e = imagefileEntry())
            m_filenamebox->setText(DubFileName(e->text()));
    });
    connect(m_autodub, &QCheckBox::clicked, this, [this] {
        QApplication::processEvents();
        if (m_autodub->isChecked()) {
            if (QLineEdit *e = imagefileEntry())
                m_filenamebox->setText(DubFileName(e->text()));
        } else {
            m_filenamebox->clear();
        }
        WriteSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("AutoDub"),
            m_autodub->isChecked() ? QStringLiteral(" 1") : QStringLiteral(" 0"));
    });

    // Two halves per row: directory and commit buttons left, file name and its aids right.
    auto *rows = new QVBoxLayout(m_frame1);
    rows->setContentsMargins(screenPx(60), screenPx(15), screenPx(60), screenPx(30));
    rows->setSpacing(screenPx(15));
    auto row = [rows](std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right) {
        auto *line = new QHBoxLayout;
        line->setSpacing(screenPx(45));
        auto *l = new QHBoxLayout;
        l->setSpacing(screenPx(30));
        for (QWidget *w : left)
            l->addWidget(w, w == nullptr ? 0 : 1);
        auto *r = new QHBoxLayout;
        r->setSpacing(screenPx(30));
        for (QWidget *w : right)
            r->addWidget(w);
        line->addLayout(l, 55);
        line->addLayout(r, 45);
        rows->addLayout(line);
    };
    m_browsebutton->setFixedWidth(screenPx(330));
    m_filenamebox->setMinimumWidth(screenPx(900));
    row({dirCaption}, {m_fileboxlabel});
    row({m_dirbox, m_browsebutton}, {m_filenamebox, m_dubbutton, m_nextnumberbox});
    row({m_confirm[0], m_confirm[1]}, {m_autodub, m_autodelete});
    for (QWidget *w : {static_cast<QWidget *>(dirCaption), static_cast<QWidget *>(m_fileboxlabel)})
        w->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_asciilist = new QListWidget(this);
    m_asciilist->setObjectName(QStringLiteral("Asciilist"));
    m_asciilist->setAccessibleName(QStringLiteral("ASCII Characters"));
    m_asciilist->hide();
}

void Editform::buildEntries()
{
    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture1 = new QWidget(m_picture2);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setMouseTracking(true);
    m_picture2->setMouseTracking(true);
    for (int i = 0; i < editlayout::MaxEntries; ++i) {
        auto *l = new QLabel(m_picture1);
        l->setObjectName(QStringLiteral("Thelabel(%1)").arg(i));
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
        l->setGeometry(screenPx(editlayout::LabelLeft), screenPx(editlayout::labelTop(i)), screenPx(editlayout::LabelWidth),
            screenPx(editlayout::EntryHeight));
        l->installEventFilter(this);
        m_labels.append(l);
        auto *e = new QLineEdit(m_picture1);
        e->setObjectName(QStringLiteral("Entry(%1)").arg(i));
        e->hide();
        e->installEventFilter(this);
        connect(e, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
        m_entries.append(e);
    }
    m_vscroll = new QScrollBar(Qt::Vertical, this);
    m_vscroll->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll->setAccessibleName(QStringLiteral("Scroll fields"));
    m_vscroll->setRange(0, editlayout::ScrollMax);
    m_vscroll->setPageStep(editlayout::ScrollLargeStep);
    m_vscroll->setSingleStep(1);
    m_vscroll->setFocusPolicy(Qt::NoFocus);
    m_vscroll->hide();
    connect(m_vscroll, &QScrollBar::valueChanged, this, &Editform::setScroll);
}

void Editform::buildMenus()
{
    auto *file = new QMenu(QStringLiteral("&File"), this);
    file->setObjectName(QStringLiteral("mnuFile"));
    auto add = [this](QMenu *m, const char *caption, QKeySequence key, auto slot) {
        return AddMenuEntry(m, this, caption, key, slot);
    };
    QAction *update = add(file, "&Update Record", QKeySequence(Qt::CTRL | Qt::Key_U), [this] { updateRecord(); });
    add(file, "&Update + Next", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { updateAndNext(); });
    add(file, "Update &AND Commit", QKeySequence(Qt::CTRL | Qt::Key_F12), [this] { updateAndCommit(); });
    add(file, "Update&+Commit+Next", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), [this] { updateCommitNext(); });
    add(file, "&Restore Record", QKeySequence(), [this] { restoreRecord(); });
    file->addSeparator();
    add(file, "&First Record", QKeySequence(), [this] { firstRecord(); });
    QAction *next = add(file, "&Next Record", QKeySequence(), [this] { nextRecord(); });
    QAction *prior = add(file, "&Prior Record", QKeySequence(), [this] { priorRecord(); });
    add(file, "&Last Record", QKeySequence(), [this] { lastRecord(); });
    file->addSeparator();
    add(file, "&Delete Record", QKeySequence(), [this] { deleteRecord(); });
    file->addSeparator();
    m_master.addSwitchEntry(file, MainTarget::DatabaseSelection, QStringLiteral("Database &Selection"), this);
    m_master.addSwitchEntry(file, MainTarget::Query, QStringLiteral("&Query"), this);
    // F12 here shows the record's image rather than switching windows, so it is the window's
    // own command and waits for the image windows to provide the lookup.
    m_actImaging = add(file, "&Imaging", QKeySequence(Qt::Key_F12), [this] {
        if (m_locateImageFile && imagefileEntry())
            m_locateImageFile(imagefileEntry()->text());
    });
    m_actImaging->setEnabled(false);
    file->addSeparator();
    add(file, "E&xit", QKeySequence(), [this] { exitProgram(); });

    m_editMenu = new QMenu(QStringLiteral("&Edit"), this);
    m_editMenu->setObjectName(QStringLiteral("mnuEdit"));
    m_actUndo = add(m_editMenu, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), [this] {
        if (QLineEdit *e = activeEntry(); e && e->isUndoAvailable())
            e->undo();
    });
    m_editMenu->addSeparator();
    m_actCut = add(m_editMenu, "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), [this] {
        if (QLineEdit *e = activeEntry(); e && e->hasSelectedText()) {
            QGuiApplication::clipboard()->clear();
            e->cut();
            m_dirty = true;
        }
    });
    m_actCopy = add(m_editMenu, "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] {
        if (QLineEdit *e = activeEntry(); e && e->hasSelectedText()) {
            QGuiApplication::clipboard()->clear();
            e->copy();
        }
    });
    m_actPaste = add(m_editMenu, "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
        if (QLineEdit *e = activeEntry()) {
            e->paste();
            m_dirty = true;
        }
    });
    m_editMenu->addSeparator();
    QAction *clear = add(m_editMenu, "Clear &Screen", QKeySequence(), [this] { clearScreen(); });
    add(m_editMenu, "C&lone Record", QKeySequence(), [this] { cloneRecord(); });
    buildAidMenus();
    m_editMenu->addSeparator();
    add(m_editMenu, "&Increment ImageFile", QKeySequence(Qt::CTRL | Qt::Key_I), [this] { incrementImageFile(); });
    connect(m_editMenu, &QMenu::aboutToShow, this, &Editform::prepareEditMenu);

    m_windowsMenu = new QMenu(QStringLiteral("&Windows"), this);
    m_windowsMenu->setObjectName(QStringLiteral("mnuWindows"));
    connect(m_windowsMenu, &QMenu::aboutToShow, this, &Editform::prepareWindowsMenu);

    auto *help = new QMenu(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("mnuHelp"));
    add(help, "Online &Help", QKeySequence(), [] { SendHelpKey(); });
    add(help, "&TechInfo", QKeySequence(), [this] { m_master.showTechInfo(); });
    add(help, "Technical &Support", QKeySequence(), [this] { m_master.showSupport(); });

    m_menus = {file, m_editMenu, m_searchMenu, m_windowsMenu, help};
    m_buttons[0]->setAction(clear);
    m_buttons[1]->setAction(update);
    m_buttons[2]->setAction(next);
    m_buttons[3]->setAction(prior);
}

QList<QMenu *> Editform::childMenus() const
{
    return m_menus;
}

QAction *Editform::menuAction(const QString &caption) const
{
    return FindMenuEntry(m_menus, caption);
}

void Editform::prepareEditMenu()
{
    QLineEdit *e = activeEntry();
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    m_actPaste->setEnabled(clip && clip->hasText());
    m_actCut->setEnabled(e && e->hasSelectedText());
    m_actCopy->setEnabled(e && e->hasSelectedText());
    m_actUndo->setEnabled(e && e->isUndoAvailable());
}

void Editform::prepareWindowsMenu()
{
    FillWindowList(m_windowsMenu, m_master.mdiArea());
}

bool Editform::load()
{
    m_state.indexing.CurrentEntryIndex = -1;
    auto refuse = [this] {
        m_state.prompter->warning(QStringLiteral("Please select the database."));
        m_master.switcher().show(MainTarget::DatabaseSelection);
        return false;
    };
    if (m_state.database.DatabasePath.isEmpty() || m_state.database.TableName.isEmpty())
        return refuse();
    try {
        m_db = Database::open(m_state.database.DatabasePath);
        m_table = m_db->tableDef(m_state.database.TableName);
    } catch (const DbError &e) {
        // The message asks for another choice; the engine's reason goes to the log.
        qCWarning(lcIndexing) << "entry window: cannot open" << m_state.database.DatabasePath << m_state.database.TableName << ":" << e.text();
        m_db.reset();
        return refuse();
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<EntryField> fields;
    for (const FieldDef &f : m_table.Fields)
        fields.append({f.Name, f.Type, f.Size});
    m_layout = computeEditLayout(fields);
    const int count = m_layout.entryFieldCount;
    m_source = std::make_unique<EntryRecordSource>(*m_db, m_table, count);

    for (int i = 0; i < editlayout::MaxEntries; ++i) {
        m_entries[i]->hide();
        m_labels[i]->clear();
    }
    QApplication::processEvents();
    int rightEdge = 0;
    for (int i = 0; i < count; ++i) {
        const FieldDef &f = m_table.field(i);
        m_labels[i]->setText(f.Name);
        QLineEdit *e = m_entries[i];
        e->setAccessibleName(f.Name);
        m_labels[i]->setAccessibleName(f.Name);
        const EntryWidth w = m_layout.entries.at(i);
        e->setMaxLength(w.maxLength > 0 ? w.maxLength : 32767);
        e->setGeometry(screenPx(editlayout::EntryLeft), screenPx(editlayout::entryTop(i)), screenPx(w.width), screenPx(editlayout::EntryHeight));
        // Binary contents cannot be typed; storing the entry's text would destroy them.
        e->setReadOnly(f.Type == FieldType::Binary);
        rightEdge = std::max(rightEdge, editlayout::EntryLeft + w.width);
    }
    if (m_layout.imagefileIndex < 0) {
        m_state.prompter->plain(QStringLiteral("There is no 'Imagefile' field in the ") + m_state.database.TableName.toUpper() + QStringLiteral(" database.  The database table MUST include a field called 'Imagefile'.  "
                                                                                                                                                "That field will contain the image file path name."));
        QApplication::restoreOverrideCursor();
        // The design window can add the field, keeping the table's records.
        if (m_master.switcher().has(MainTarget::DatabaseDesign)
            && m_state.prompter->question(QStringLiteral("Open the table %1 in Database Design to add the Imagefile field?")
                                              .arg(m_state.database.TableName),
                   PromptButtons::YesNo)
                == PromptAnswer::Yes)
            m_master.switcher().show(MainTarget::DatabaseDesign);
        return false;
    }
    m_state.indexing.CurrentEntryIndex = m_layout.imagefileIndex;

    for (int i = 0; i < count; ++i) {
        m_labels[i]->show();
        m_entries[i]->show();
    }
    const int w = m_layout.areaWidth;
    const int top = editlayout::ViewportTop;
    m_picture2->setGeometry(0, screenPx(top), screenPx(w), screenPx(m_layout.viewportHeight));
    m_picture1->setGeometry(0, 0, screenPx(w), screenPx(editlayout::AreaHeight));
    if (m_layout.scrollBarVisible) {
        m_vscroll->setGeometry(screenPx(m_layout.scrollBarLeft), screenPx(m_layout.scrollBarTop), m_vscroll->sizeHint().width(),
            screenPx(m_layout.scrollBarHeight));
        m_vscroll->show();
    } else {
        m_vscroll->hide();
    }
    // Toolbar strip and frame across the top, above the viewport.
    m_actionbox->setGeometry(screenPx(60 + 4 * ButtonWidth + 120), screenPx(90), screenPx(std::max(600, w - 2280)), screenPx(288));
    m_utility->setGeometry(screenPx(w - 360), screenPx(30), screenPx(300), screenPx(288));
    m_frame1->setGeometry(screenPx(60), screenPx(ButtonHeight + 45), screenPx(w - 120), screenPx(top - ButtonHeight - 75));

    try {
        m_source->refresh();
    } catch (const DbError &e) {
        // The window stays usable on a new record; the first store will report the problem.
        qCWarning(lcIndexing) << "entry window: reading the records failed:" << e.text();
    }
    m_source->addNew();
    showRecord();
    setFileName(m_state.indexing.RememberedFileName);
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, m_activeImage().tagText);
    applyCommitSettings();
    QApplication::restoreOverrideCursor();
    return true;
}

void Editform::applyCommitSettings()
{
    QString dir = ReadSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), QString(), PathSettingCapacity).trimmed();
    if (!dir.isEmpty()) {
        // The root keeps its separator: without it no directory would be left.
        if (dir.size() > 1 && (dir.endsWith(u'\\') || dir.endsWith(u'/')))
            dir.chop(1);
        // File names are case-sensitive here: the box shows the directory the commit writes to.
        m_dirbox->setText(dir);
        m_state.indexing.DocumentDirectory = dir;
    }
    const double type = ReadNumberSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("FileType"),
        QStringLiteral("99"), 5);
    if (type != 99) // 99: no format remembered
        m_state.indexing.CommitFormatIndex = int(type);
    int index = m_state.indexing.CommitFormatIndex.value_or(0);
    if (index < 0 || index >= m_state.program.GraphicsFormats.size())
        index = 0;
    if (index < m_state.program.GraphicsFormats.size())
        m_state.indexing.CommitFormat = m_state.program.GraphicsFormats.at(index);
    m_fileboxlabel->setText(QStringLiteral("File Name (") + m_state.indexing.CommitFormat.toUpper() + u')');
    m_autodub->setChecked(ReadIntSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("AutoDub"),
                              QStringLiteral("0"), 5)
        != 0);
    m_autodelete->setChecked(false);
    m_autodelete->setPalette(QPalette());
    if (m_state.indexing.CommitFormat == QLatin1String("COPY")) {
        m_confirm[0]->setText(commitNewCaption(m_state.indexing.CommitFormat, m_autodelete->isChecked()));
        m_confirm[1]->hide();
    } else {
        m_confirm[0]->setText(QStringLiteral("&Commit &New"));
        m_confirm[1]->show();
    }
}

QString Editform::commitNewCaption(const QString &format, bool autoDelete)
{
    if (format == QLatin1String("COPY"))
        return autoDelete ? QStringLiteral("&Move") : QStringLiteral("&Copy");
    return QStringLiteral("&Commit &New");
}

void Editform::autodeleteClicked()
{
    QApplication::processEvents();
    QPalette pal = m_autodelete->palette();
    const bool on = m_autodelete->isChecked();
    pal.setColor(QPalette::WindowText, on ? QColor(128, 0, 0) : QColor(Qt::black));
    m_autodelete->setPalette(pal);
    if (on)
        AnnounceAutoDelete(*m_state.prompter);
    if (m_state.indexing.CommitFormat == QLatin1String("COPY"))
        m_confirm[0]->setText(commitNewCaption(m_state.indexing.CommitFormat, on));
    else
        m_confirm[0]->setText(QStringLiteral("Commit &New"));
}

void Editform::showDocumentDirectory()
{
    Savedirform::showFor(*this, m_master);
}

void Editform::commitImage(int index)
{
    commit(index, false);
}

CommitResult Editform::commit(int index, bool chained)
{
    const ActiveImageInfo image = m_activeImage();
    CommitRequest request;
    request.mode = index == 1 ? CommitMode::Append : CommitMode::New;
    request.fileName = m_filenamebox->text();
    request.sourcePath = image.hasWindow ? image.fileName : QString();
    request.autoDelete = m_autodelete->isChecked();
    request.deferAutoDelete = chained;
    request.otherRecordOf = [this](const QString &path) { return otherRecordOf(path); };
    if (image.hasWindow && m_shownPage) {
        const ShownPage page = m_shownPage();
        request.page = page.image;
        request.pageIndex = page.index;
    }
    QLineEdit *entry = imagefileEntry();
    m_beforeCommit = {entry ? entry->text() : QString(), image.tagText, image.caption, request.fileName};
    const CommitResult result = CommitImage(m_state, request);
    if (result.status == CommitResult::Status::NeedFileName)
        m_filenamebox->setFocus(Qt::OtherFocusReason);
    if (!result.committed())
        return result;
    if (entry) {
        setEntryText(entry, result.target);
        m_dirty = true;
    }
    if (m_markCommitted)
        m_markCommitted(result.target);
    // The name just used is taken now: the next commit must not add to its file unasked.
    setFileName(FileNameAfterCommit(request.fileName, DocumentFileNames(m_state.indexing.DocumentDirectory), m_state.database.TableName));
    return result;
}

void Editform::forgetCommit()
{
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, m_beforeCommit.imagefileText);
    if (m_restoreImageMarks)
        m_restoreImageMarks(m_beforeCommit.tag, m_beforeCommit.caption);
    setFileName(m_beforeCommit.fileName);
}

bool Editform::entriesCanBeStored()
{
    QStringList texts;
    for (int i = 0; i < m_layout.entryFieldCount; ++i)
        texts << m_entries[i]->text();
    const ActiveImageInfo image = m_activeImage();
    if (m_layout.imagefileIndex >= 0 && image.hasWindow && !m_filenamebox->text().trimmed().isEmpty())
        texts[m_layout.imagefileIndex] = CommitTarget(m_state, m_filenamebox->text(), image.fileName);
    try {
        CheckEntriesStorable(m_table, texts);
    } catch (const DbError &e) {
        reportStoreFailure(e);
        return false;
    }
    return true;
}

std::optional<QString> Editform::otherRecordOf(const QString &path)
{
    QString edited;
    if (m_source->hasCurrent()) {
        try {
            edited = m_source->value(m_layout.imagefileIndex).toString();
        } catch (const DbError &e) {
            qCWarning(lcIndexing) << "entry window: reading the shown record's image file failed:" << e.text();
        }
    }
    try {
        return OtherRecordOfFile(*m_db, m_table, m_layout.imagefileIndex, path, edited);
    } catch (const DbError &e) {
        // Not knowing is no reason to stop the commit; the user asked for this append.
        qCWarning(lcIndexing) << "entry window: looking up the records of" << path << "failed:" << e.text();
        return std::nullopt;
    }
}

void Editform::setFileName(const QString &name)
{
    m_filenamebox->setMaxLength(std::max(FileNameBoxLength, int(name.size())));
    m_filenamebox->setText(name);
}

CommitChainSteps Editform::chainSteps()
{
    CommitChainSteps steps;
    steps.checkRecord = [this] { return entriesCanBeStored(); };
    steps.commitNew = [this] { return commit(0, true); };
    steps.updateRecord = [this] { updateRecord(); };
    steps.commitUndone = [this](const CommitResult &) { forgetCommit(); };
    steps.openNextImage = m_openNextImageFile;
    steps.showEntryWindow = [this] { showIn(m_master); };
    steps.processEvents = [] { QApplication::processEvents(); };
    return steps;
}

void Editform::updateAndCommit()
{
    UpdateAndCommit(m_state, m_filenamebox->text(), m_dirbox->text(), chainSteps());
}

void Editform::updateCommitNext()
{
    UpdateCommitNext(m_state, m_filenamebox->text(), m_dirbox->text(), chainSteps());
}

void Editform::incrementFileNameBox()
{
    // An empty box gets the name that follows those already filed, instead of nothing.
    if (m_filenamebox->text().trimmed().isEmpty()) {
        setFileName(ProposedFileName(DocumentFileNames(m_state.indexing.DocumentDirectory), m_state.database.TableName));
        return;
    }
    if (const std::optional<QString> next = IncrementFileNameBox(m_filenamebox->text(), *m_state.prompter))
        setFileName(*next);
}

void Editform::incrementImageFile()
{
    QLineEdit *e = imagefileEntry();
    if (!e)
        return;
    const IncrementResult r = IncrementFileName(e->text(), *m_state.prompter);
    // An all-nines serial has been reported; the entry keeps its path and the record being
    // typed stays, instead of the program ending and losing it.
    if (r.status == IncrementResult::Status::SerialFull)
        return;
    if (!r.path.isEmpty() && r.path != e->text()) {
        setEntryText(e, r.path);
        m_dirty = true;
    }
}

void Editform::placeWindow()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!sub)
        return;
    const int width = screenPx(m_layout.windowWidth);
    const int height = screenPx(m_layout.windowHeight);
    sub->resize(width, height);
    const int area = m_master.mdiArea()->viewport()->width();
    sub->move(std::max(0, area - width - screenPx(60)), screenPx(15));
}

void Editform::setLocateImageFile(std::function<void(const QString &)> locate)
{
    m_locateImageFile = std::move(locate);
    m_actImaging->setEnabled(bool(m_locateImageFile));
}

Editform *Editform::showIn(MainFrame &master, const ImageHooks &hooks)
{
    QMdiArea *mdi = master.mdiArea();
    for (QMdiSubWindow *sub : mdi->subWindowList())
        if (auto *form = qobject_cast<Editform *>(sub->widget())) {
            sub->showNormal();
            mdi->setActiveSubWindow(sub);
            return form;
        }
    auto *form = new Editform(master);
    if (hooks.activeImage)
        form->setActiveImageProvider(hooks.activeImage);
    if (hooks.locateImageFile)
        form->setLocateImageFile(hooks.locateImageFile);
    if (hooks.openNextImageFile)
        form->setOpenNextImageFile(hooks.openNextImageFile);
    form->setShownPage(hooks.shownPage);
    form->setMarkCommitted(hooks.markCommitted);
    form->setRestoreImageMarks(hooks.restoreImageMarks);
    if (!form->load()) {
        delete form;
        return nullptr;
    }
    QMdiSubWindow *sub = mdi->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setProperty("tag", QStringLiteral("Edit"));
    sub->setWindowTitle(form->windowTitle());
    form->placeWindow();
    // At start-up the master is not laid out yet; place the window again once its area has a size.
    if (!mdi->isVisible())
        mdi->viewport()->installEventFilter(form);
    connect(mdi, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow *w) {
        if (w == sub)
            form->activate();
    });
    sub->show();
    mdi->setActiveSubWindow(sub);
    if (mdi->activeSubWindow() != sub)
        form->activate();
    return form;
}

QLineEdit *Editform::imagefileEntry() const
{
    return m_layout.imagefileIndex >= 0 ? m_entries.value(m_layout.imagefileIndex) : nullptr;
}

QLineEdit *Editform::activeEntry() const
{
    if (auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget()); e && m_entries.contains(e))
        return e;
    return m_entries.value(m_lastEntryIndex);
}

void Editform::activate()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && (sub->isMinimized() || sub->isMaximized()))
        sub->showNormal();
    m_picture1->update();
    const ActiveImageInfo image = m_activeImage();
    const std::optional<QString> &last = m_state.indexing.LastActivatedImage;
    // Without an image window there is nothing new to look up, even after an unload.
    if (!image.hasWindow && !last)
        return;
    const QString f = image.hasWindow ? image.fileName : *last;
    if (last == f) {
        if (f.isEmpty())
            focusFirstEntry();
        return;
    }
    focusFirstEntry();
    m_state.indexing.LastActivatedImage = f;
    m_source->setRecordSource(imageRecordsSql(m_table.Name, m_table.field(m_layout.imagefileIndex).Name,
        m_state.imaging.CurrentImageFile));
    try {
        m_source->refresh();
        if (m_source->isEmpty())
            m_source->addNew();
        else
            m_source->moveLast();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: looking up the records of" << m_state.imaging.CurrentImageFile << "failed:" << e.text();
        m_source->addNew();
    }
    showRecord();
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, image.tagText.isEmpty() ? f : image.tagText);
    if (m_autodub->isChecked())
        if (QLineEdit *e = imagefileEntry())
            m_filenamebox->setText(DubFileName(e->text()));
}

void Editform::showRecord()
{
    for (int i = 0; i < m_layout.entryFieldCount; ++i) {
        QVariant v;
        try {
            v = m_source->value(i);
        } catch (const DbError &e) {
            // The entry shows empty rather than losing the others.
            qCWarning(lcIndexing) << "entry window: reading field" << i << "failed:" << e.text();
        }
        const int limit = m_layout.entries.at(i).maxLength;
        m_entries[i]->setMaxLength(limit > 0 ? limit : 32767);
        m_entries[i]->setText(entryTextForValue(v, m_table.field(i).Type));
        // Narrow entries show the start of a long value, not its end.
        m_entries[i]->setCursorPosition(0);
    }
    m_dirty = false;
}

bool Editform::storeEntries()
{
    QVector<std::optional<QVariant>> values;
    for (int i = 0; i < m_layout.entryFieldCount; ++i) {
        const int type = m_table.field(i).Type;
        if (type == FieldType::Binary)
            values.append(std::nullopt);
        else
            values.append(storedValueForEntry(type, m_entries[i]->text()));
    }
    try {
        m_source->save(values);
    } catch (const DbError &e) {
        reportStoreFailure(e);
        return false;
    }
    m_dirty = false;
    return true;
}

bool Editform::storePendingEdits()
{
    return !m_dirty || storeEntries();
}

void Editform::reportStoreFailure(const DbError &e)
{
    m_state.indexing.ChainAborted = true;
    if (e.isTypeMismatch()) {
        m_state.prompter->warning(QStringLiteral("Incorrect format."));
        // The message names no field: the entry that holds the refused value takes the focus
        // and says what it expects, as it does when the value is refused on leaving it.
        const int i = m_table.fieldIndex(e.field());
        if (i < 0 || i >= m_layout.entryFieldCount) {
            m_utility->setFocus(Qt::OtherFocusReason);
            return;
        }
        focusEntry(i);
        if (m_layout.scrollBarVisible)
            m_vscroll->setValue(editlayout::scrollValueShowing(i, m_vscroll->value(), m_layout.viewportHeight));
        const FieldDef &f = m_table.field(i);
        m_state.prompter->beepAt(m_entries[i], expectedEntryText(f.Type, f.Size));
    } else {
        m_state.prompter->warning(e.text());
    }
}

void Editform::startNewRecord()
{
    try {
        m_source->moveLast();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: moving to the last record failed:" << e.text();
    }
    m_source->addNew();
    showRecord();
}

void Editform::setEntryText(QLineEdit *e, const QString &text)
{
    // The length limit is for typing: a longer path put in by the program must not be cut
    // silently, the store refuses it instead.
    if (text.size() > e->maxLength())
        e->setMaxLength(int(text.size()));
    e->setText(text);
}

void Editform::focusEntry(int i)
{
    if (QLineEdit *e = m_entries.value(i); e && i < m_layout.entryFieldCount)
        e->setFocus(Qt::OtherFocusReason);
}

void Editform::focusFirstEntry()
{
    focusEntry(0);
}

void Editform::clearScreen()
{
    startNewRecord();
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, m_state.imaging.CurrentImageFile);
    focusFirstEntry();
}

bool Editform::updateRecord()
{
    for (int i = 0; i < editlayout::RepeatCount && i < m_layout.entryFieldCount; ++i)
        if (!m_entries[i]->text().isEmpty())
            m_state.indexing.RepeatValues[i] = m_entries[i]->text();
    if (!storeEntries())
        return false;
    startNewRecord();
    focusFirstEntry();
    return true;
}

void Editform::updateAndNext()
{
    m_state.indexing.ChainAborted = false;
    updateRecord();
    QApplication::processEvents();
    if (m_state.indexing.ChainAborted)
        return;
    if (!m_openNextImageFile)
        return;
    m_openNextImageFile();
    QApplication::processEvents();
    if (!m_state.indexing.ChainAborted)
        showIn(m_master);
}

void Editform::restoreRecord()
{
    showRecord();
}

void Editform::runMove(void (EntryRecordSource::*step)())
{
    if (m_source->isEmpty()) {
        focusFirstEntry();
        return;
    }
    if (!storePendingEdits())
        return;
    try {
        (m_source.get()->*step)();
    } catch (const DbError &e) {
        // The record shown stays the one the set is on.
        qCWarning(lcIndexing) << "entry window: moving between records failed:" << e.text();
    }
    showRecord();
}

void Editform::firstRecord() { runMove(&EntryRecordSource::moveFirst); }
void Editform::nextRecord() { runMove(&EntryRecordSource::moveNext); }
void Editform::priorRecord() { runMove(&EntryRecordSource::movePrevious); }
void Editform::lastRecord() { runMove(&EntryRecordSource::moveLast); }

void Editform::deleteRecord()
{
    if (m_state.prompter->question(QStringLiteral("Are you sure you want to delete this record?"),
            PromptButtons::OkCancel)
        != PromptAnswer::Ok)
        return;
    try {
        m_source->deleteCurrent();
    } catch (const DbError &e) {
        qCWarning(lcIndexing) << "entry window: deleting the record failed:" << e.text();
    }
    m_source->addNew();
    showRecord();
}

void Editform::cloneRecord()
{
    QStringList texts;
    for (int i = 0; i < editlayout::RepeatCount && i < m_layout.entryFieldCount; ++i)
        texts << m_entries[i]->text();
    // A store that fails is reported and nothing moves, so the typing is not lost.
    if (!storeEntries())
        return;
    startNewRecord();
    for (int i = 0; i < texts.size(); ++i)
        m_entries[i]->setText(texts.at(i));
    m_dirty = true;
    focusFirstEntry();
}

void Editform::exitProgram()
{
    m_state.exitProcess(0);
}

void Editform::entryFocusIn(int i)
{
    setBase(m_entries[i], FocusColour);
    m_lastEntryIndex = i;
}

void Editform::entryFocusOut(int i, QWidget *newFocus)
{
    QLineEdit *e = m_entries[i];
    // Leaving the window (a message box, another window) is not leaving the entry.
    if (!newFocus || !isAncestorOf(newFocus))
        return;
    m_asciilist->hide();
    setBase(e, Qt::white);
    switch (checkLeavingEntry(m_table.field(i).Type, e->text())) {
    case LeaveCheck::Accept:
        break;
    case LeaveCheck::Emptied:
        e->clear();
        break;
    case LeaveCheck::Refuse:
        m_state.prompter->beepAt(e, expectedEntryText(m_table.field(i).Type));
        QMetaObject::invokeMethod(
            e, [e] { e->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        break;
    }
}

void Editform::setScroll(int value)
{
    m_picture1->move(0, screenPx(editlayout::scrolledAreaTop(value)));
    focusEntry(m_lastEntryIndex);
}

bool Editform::eventFilter(QObject *watched, QEvent *e)
{
    // The area is reached through the watched viewport, not through the master: while the
    // master window is being destroyed its children still send events here, and the master's
    // own part is gone by then.
    auto *area = qobject_cast<QMdiArea *>(watched->parent());
    if (area && watched == area->viewport()) {
        if (e->type() == QEvent::Resize && area->isVisible()) {
            watched->removeEventFilter(this);
            placeWindow();
        }
        return false;
    }
    if (watched == m_dirbox) {
        if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            showDocumentDirectory();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if (watched == m_filenamebox && e->type() == QEvent::FocusIn && m_state.indexing.DocumentDirectory.isEmpty()) {
        // Queued: the window opens once the focus has settled, not inside the focus change.
        QMetaObject::invokeMethod(this, &Editform::showDocumentDirectory, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, e);
    }
    if (watched == m_frame1 || watched == m_actionbox) {
        if (e->type() == QEvent::MouseMove)
            m_actionbox->clear();
        return QWidget::eventFilter(watched, e);
    }
    if (e->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit *>(watched)) {
        // Text boxes claim some keys of the window's menus for themselves (Ctrl+U deletes the
        // line on X11); those keys belong to the menus, all but the editing ones.
        auto *k = static_cast<QKeyEvent *>(e);
        const QKeySequence pressed(k->keyCombination());
        for (QMenu *m : m_menus)
            for (QAction *a : m->actions())
                if (!a->shortcut().isEmpty() && a->shortcut() == pressed && a != m_actUndo && a != m_actCut && a != m_actCopy && a != m_actPaste) {
                    e->ignore();
                    return true;
                }
        return QWidget::eventFilter(watched, e);
    }
    if (auto *l = qobject_cast<QLabel *>(watched)) {
        const int i = int(m_labels.indexOf(l));
        if (i >= 0 && e->type() == QEvent::MouseButtonPress) {
            focusEntry(i);
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    auto *entry = qobject_cast<QLineEdit *>(watched);
    const int i = entry ? int(m_entries.indexOf(entry)) : -1;
    if (i < 0)
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter moves on like Tab instead of reaching the entry.
            for (QWidget *w = entry->nextInFocusChain(); w && w != entry; w = w->nextInFocusChain())
                if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    w->setFocus(Qt::TabFocusReason);
                    break;
                }
            return true;
        }
        if (k->key() == Qt::Key_Up && k->modifiers() == Qt::NoModifier) {
            if (i > 0)
                focusEntry(i - 1);
            return true;
        }
        if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier) {
            if (i + 1 < m_layout.entryFieldCount)
                focusEntry(i + 1);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (i == m_layout.imagefileIndex) {
            const ActiveImageInfo image = m_activeImage();
            if (image.hasWindow) {
                setEntryText(entry, image.fileName);
                m_dirty = true;
            }
            return true;
        }
        break;
    case QEvent::FocusIn:
        entryFocusIn(i);
        break;
    case QEvent::FocusOut:
        entryFocusOut(i, QApplication::focusWidget());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void Editform::mouseMoveEvent(QMouseEvent *e)
{
    m_actionbox->clear();
    QWidget::mouseMoveEvent(e);
}

void Editform::buildAidMenus()
{
    m_editMenu->addSeparator();
    auto add = [this](const char *caption, QKeySequence key, auto slot) {
        return AddMenuEntry(m_editMenu, this, caption, key, slot);
    };
    add("&Hard Return", QKeySequence(), [this] { hardReturn(); });
    add("&ASCII Characters", QKeySequence(), [this] { showAsciiList(); });
    add("AutoTe&xt", QKeySequence(Qt::Key_F2), [this] { lookupAutoText(); });
    add("&Repeat ", QKeySequence(Qt::Key_F3), [this] { repeatValue(); });
    add("Create Template", QKeySequence(), [this] { createTemplate(); });
    add("Post Template", QKeySequence(Qt::CTRL | Qt::Key_F3), [this] { postTemplate(); });

    // "Search" is a command on the menu bar itself: opening the menu runs it, and the empty
    // popup is closed again at once.
    m_searchMenu = new QMenu(QStringLiteral("&Search"), this);
    m_searchMenu->setObjectName(QStringLiteral("mnuSearch"));
    connect(m_searchMenu, &QMenu::aboutToShow, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] {
                m_searchMenu->close();
                search();
            },
            Qt::QueuedConnection);
    });

    QFont listFont = m_asciilist->font();
    listFont.setPointSize(12);
    m_asciilist->setFont(listFont);
    // The list must not take the focus: choosing from it is not leaving the entry, which
    // would hide the list before the click arrives.
    m_asciilist->setFocusPolicy(Qt::NoFocus);
    connect(m_asciilist, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { chooseAsciiItem(m_asciilist->row(item)); });
}

int Editform::focusedEntryIndex() const
{
    auto *e = qobject_cast<QLineEdit *>(focusWidget());
    const int i = e ? int(m_entries.indexOf(e)) : -1;
    return i < m_layout.entryFieldCount ? i : -1;
}

QLineEdit *Editform::focusedTextField() const
{
    return qobject_cast<QLineEdit *>(focusWidget());
}

void Editform::pressTab()
{
    QWidget *w = focusWidget();
    if (!w)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
}

void Editform::lookupAutoText()
{
    if (!OpenAutoText(m_state))
        return;
    QLineEdit *e = focusedTextField();
    if (!e)
        return;
    const AutoTextResult r = LookupAutoText(m_state, e->text(), e->cursorPosition());
    if (r.outcome != AutoTextResult::Outcome::Expand || e->isReadOnly())
        return;
    e->setSelection(r.start, r.length);
    e->insert(r.replacement);
    if (m_entries.contains(e))
        m_dirty = true;
    QApplication::processEvents();
    pressTab();
}

void Editform::repeatValue()
{
    const int i = focusedEntryIndex();
    if (i >= 0)
        if (const std::optional<QString> text = RepeatText(m_state.indexing.RepeatValues, i)) {
            setEntryText(m_entries[i], *text);
            m_dirty = true;
        }
    pressTab();
}

void Editform::createTemplate()
{
    for (int i = 0; i < entryaids::RememberedEntries; ++i)
        m_state.indexing.TemplateValues[std::size_t(i)] = i < m_layout.entryFieldCount ? m_entries[i]->text() : QString();
}

void Editform::postTemplate()
{
    QStringList current;
    for (int i = 0; i < m_layout.entryFieldCount; ++i)
        current << m_entries[i]->text();
    const QStringList posted = PostedTemplate(m_state.indexing.TemplateValues, current, m_layout.imagefileIndex);
    for (int i = 0; i < posted.size(); ++i)
        if (posted.at(i) != current.at(i)) {
            setEntryText(m_entries[i], posted.at(i));
            m_dirty = true;
        }
}

void Editform::showAsciiList()
{
    if (const int i = focusedEntryIndex(); i >= 0)
        m_asciiTargetIndex = i;
    if (m_asciilist->count() == 0)
        m_asciilist->addItems(AsciiListItems());
    m_asciilist->setGeometry(0, screenPx(480), screenPx(1300), screenPx(3600));
    m_asciilist->raise();
    m_asciilist->show();
}

void Editform::chooseAsciiItem(int row)
{
    m_asciilist->hide();
    const std::optional<QChar> c = AsciiListCharacter(row);
    QLineEdit *e = m_entries.value(m_asciiTargetIndex);
    if (!c || !e || e->isReadOnly())
        return;
    e->insert(QString(*c));
    m_dirty = true;
}

void Editform::hardReturn()
{
    QLineEdit *e = focusedTextField();
    if (!e || e->isReadOnly())
        return;
    const TextAtCaret r = InsertHardReturn(e->text(), e->cursorPosition());
    if (m_entries.contains(e)) {
        setEntryText(e, r.text);
        m_dirty = true;
    } else {
        e->setText(r.text);
    }
    e->setCursorPosition(r.caret);
}

void Editform::search()
{
    const int i = focusedEntryIndex();
    if (i < 0) {
        m_state.prompter->warning(entryaids::NoActiveField);
        return;
    }
    const QString field = m_table.field(i).Name;
    const QString input = SearchInput(m_state.prompter->input(SearchPrompt(field), entryaids::SearchTitle, QString()));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const SearchOutcome outcome = RunSearch(*m_source, SearchStatement(m_table.Name, field, input));
    QApplication::restoreOverrideCursor();
    switch (outcome) {
    case SearchOutcome::Found:
        showRecord();
        break;
    case SearchOutcome::NoRecords:
        m_state.prompter->warning(entryaids::NoRecordsFound);
        startNewRecord();
        break;
    case SearchOutcome::Failed:
        break;
    }
}
