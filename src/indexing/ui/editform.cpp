/*
 * Runs the record entry window, in which one text box stands for each entry field of the chosen
 * table. showIn() finds or creates the window, load() opens the table and lays the entries out,
 * and activate() looks up records when another image becomes active. Records pass through
 * m_source: showRecord() copies the current one into the entries and storeEntries() writes the
 * entries back. m_dirty marks typing that is not yet stored, and the move commands store it before
 * they leave a record. Chained commands stop when the shared ChainAborted flag is set, which a
 * failed store does. Committing images is left to m_commit, which reaches the record only through
 * the callbacks handed to it here.
 */
#include "indexing/ui/editform.h"

#include "widgets/helpkey.h"
#include "widgets/commandtable.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/twips.h"
#include "widgets/toolbaricons.h"
#include "widgets/windowswitcher.h"
#include "widgets/windowlist.h"
#include "data/database.h"
#include "data/dberror.h"
#include "indexing/autotext.h"
#include "indexing/commitchecks.h"
#include "indexing/entryaids.h"
#include "indexing/entryrecordsource.h"
#include "indexing/entryvalues.h"
#include "indexing/log.h"
#include "widgets/picturebutton.h"
#include "indexing/serialfilename.h"
#include "indexing/ui/commitcontrols.h"
#include "indexing/ui/editbuttonpictures.h"
#include "indexing/ui/savedirform.h"
#include "widgets/screentwips.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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

// The position in this array is the button index used by editButtonPicture() and m_buttons, so the
// orders must stay the same.
const char *const hoverTexts[4] = {"Clear screen", "Confirm transaction", "Next record", "Prior record"};
// Sizes and positions in this window are given in layout units and pass through screenPx() before
// they reach a widget.
constexpr int ButtonWidth = 420;
constexpr int ButtonHeight = 360;
const QColor FocusColour(255, 255, 128);

// Changes one role in a copy of the widget's palette, so its other colours stay as they are.
void setBase(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}

} // namespace

// Until setActiveImageProvider() is called, the active image is read from the shared imaging
// state. The hooks are set after construction and before load(), because load() already asks for
// the active image.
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
    // Without tracking, Qt sends mouse moves only while a button is held, and mouseMoveEvent()
    // could not clear the hover text.
    setMouseTracking(true);
    setAutoFillBackground(true);

    // The order matters: buildMenus() needs the buttons made by buildToolbar() and the character
    // list made by buildCommitControls(). The event filters come last because findChildren() sees
    // only the text boxes that exist by then, those inside the commit frame included.
    buildToolbar();
    buildCommitControls();
    buildEntries();
    buildMenus();
    // The window's menu keys win over every text box of it; the entries' own keys and focus
    // are handled there too.
    for (QLineEdit *box : findChildren<QLineEdit *>())
        box->installEventFilter(this);
}

Editform::~Editform()
{
    // The next activation after a reload must always look the image's records up again.
    m_state.indexing.LastActivatedImage.reset();
}

void Editform::buildToolbar()
{
    const QSize size(screenPx(ButtonWidth), screenPx(ButtonHeight));
    // Buttons are appended in index order, so m_buttons[index] is the button that sent the signal.
    // The handler uses m_actionbox, which is created further down; that works because the handler
    // runs only once the mouse is over a button.
    for (int i = 0; i < 4; ++i) {
        auto *b = new PictureButton(i, QString::fromLatin1(hoverTexts[i]), size, editButtonPicture, this);
        connect(b, &PictureButton::hovered, this, [this](int index) { m_actionbox->setText(m_buttons[index]->hoverText()); });
        m_buttons.append(b);
    }
    // Left to right: prior, next, clear screen, confirm.
    int left = 60;
    // With a start of 60 and a step of 420, button 3 lands at 60, button 2 at 480, button 0 at 900
    // and button 1 at 1320.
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
    // The box takes the window's own background and has no frame, so it blends in, yet it can
    // still take the focus; reportStoreFailure() sends the focus here when the refused value
    // belongs to no entry.
    QPalette pal = m_utility->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    m_utility->setPalette(pal);
}

void Editform::buildCommitControls()
{
    m_commit = new CommitControls(m_state, this);
    // Moving over the frame clears the toolbar's hover text, as moving over the window does.
    m_commit->installEventFilter(this);
    connect(m_commit, &CommitControls::documentDirectoryRequested, this, &Editform::showDocumentDirectory);
    // These callbacks look the image file entry up at each call rather than keeping a pointer,
    // because the layout that says which entry it is comes only with load().
    CommitControls::RecordSide side;
    side.imagefileText = [this]() -> std::optional<QString> {
        if (QLineEdit *e = imagefileEntry())
            return e->text();
        return std::nullopt;
    };
    side.setImagefileText = [this](const QString &path, bool typed) {
        if (QLineEdit *e = imagefileEntry()) {
            setEntryText(e, path);
            // The flag is only ever raised here: a path that does not count as typing leaves
            // earlier unsaved typing marked.
            m_dirty = m_dirty || typed;
        }
    };
    side.otherRecordOf = [this](const QString &path) {
        return m_source->otherRecordOf(m_layout.imagefileIndex, path);
    };
    side.canBeStored = [this](const std::optional<QString> &imagefile) { return entriesCanBeStored(imagefile); };
    side.updateRecord = [this] { updateRecord(); };
    side.openNextImageFile = [this] {
        if (m_openNextImageFile)
            m_openNextImageFile();
    };
    // The window is already open at this point, so showIn() brings it to the front instead of
    // building another.
    side.showEntryWindow = [this] { showIn(m_master); };
    m_commit->setRecordSide(std::move(side));

    m_asciilist = new QListWidget(this);
    m_asciilist->setObjectName(QStringLiteral("Asciilist"));
    m_asciilist->setAccessibleName(QStringLiteral("ASCII Characters"));
    m_asciilist->hide();
}

void Editform::buildEntries()
{
    // Picture2 is the fixed viewport and Picture1 the taller area inside it that setScroll() moves
    // up and down; labels and entries are children of the moving area.
    m_picture2 = new QWidget(this);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture1 = new QWidget(m_picture2);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setMouseTracking(true);
    m_picture2->setMouseTracking(true);
    // The full set of pairs is created once and load() shows as many as the table needs. Labels
    // get their place here, but entries get theirs in load(), since their width depends on the
    // field.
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
        // Qt sends textEdited for the user's edits and not for setText(), so showing a record does
        // not mark it as changed. Code that changes an entry on the user's behalf has to set
        // m_dirty itself.
        connect(e, &QLineEdit::textEdited, this, [this] { m_dirty = true; });
        m_entries.append(e);
    }
    m_vscroll = new QScrollBar(Qt::Vertical, this);
    m_vscroll->setObjectName(QStringLiteral("VScroll1"));
    m_vscroll->setAccessibleName(QStringLiteral("Scroll fields"));
    m_vscroll->setRange(0, editlayout::ScrollMax);
    m_vscroll->setPageStep(editlayout::ScrollLargeStep);
    m_vscroll->setSingleStep(1);
    // The scroll bar must not take the focus, or using it would count as leaving the entry and run
    // the check in entryFocusOut().
    m_vscroll->setFocusPolicy(Qt::NoFocus);
    m_vscroll->hide();
    connect(m_vscroll, &QScrollBar::valueChanged, this, &Editform::setScroll);
}

void Editform::buildMenus()
{
    buildAsciiList();
    m_commands = new CommandTable(this);
    // F12 here shows the record's image rather than switching windows, so it is the window's
    // own command and waits for the image windows to provide the lookup.
    const auto showImage = [this] {
        if (m_locateImageFile && imagefileEntry())
            m_locateImageFile(imagefileEntry()->text());
    };
    const auto switchTo = [this](MainTarget target) {
        return [this, target](QMenu *menu, const QString &caption) { return m_master.addSwitchEntry(menu, target, caption, this); };
    };
    std::vector<Command> editRows{
        {nullptr, "&Undo", Qt::CTRL | Qt::Key_Z, [this] {
             if (QLineEdit *e = activeEntry(); e && e->isUndoAvailable())
                 e->undo();
         }},
        Command::separator(),
        {nullptr, "Cu&t", Qt::CTRL | Qt::Key_X, [this] {
             // The selection is tested before the clipboard is cleared, so the command leaves the
             // clipboard's contents alone when nothing is selected.
             if (QLineEdit *e = activeEntry(); e && e->hasSelectedText()) {
                 QGuiApplication::clipboard()->clear();
                 e->cut();
                 m_dirty = true;
             }
         }},
        {nullptr, "&Copy", Qt::CTRL | Qt::Key_C, [this] {
             if (QLineEdit *e = activeEntry(); e && e->hasSelectedText()) {
                 QGuiApplication::clipboard()->clear();
                 e->copy();
             }
         }},
        {nullptr, "&Paste", Qt::CTRL | Qt::Key_V, [this] {
             if (QLineEdit *e = activeEntry()) {
                 e->paste();
                 m_dirty = true;
             }
         }},
        Command::separator(),
        {nullptr, "Clear &Screen", {}, [this] { clearScreen(); }},
        {nullptr, "C&lone Record", {}, [this] { cloneRecord(); }},
        Command::separator(),
        {nullptr, "&Hard Return", {}, [this] { hardReturn(); }},
        {nullptr, "&ASCII Characters", {}, [this] { showAsciiList(); }},
        {nullptr, "AutoTe&xt", Qt::Key_F2, [this] { lookupAutoText(); }},
        {nullptr, "&Repeat ", Qt::Key_F3, [this] { repeatValue(); }},
        {nullptr, "Create Template", {}, [this] { createTemplate(); }},
        {nullptr, "Post Template", Qt::CTRL | Qt::Key_F3, [this] { postTemplate(); }},
        Command::separator(),
        {nullptr, "&Increment ImageFile", Qt::CTRL | Qt::Key_I, [this] { incrementImageFile(); }},
    };
    m_menus = m_commands->build({
        {"mnuFile", "&File", {
                                 {nullptr, "&Update Record", Qt::CTRL | Qt::Key_U, [this] { updateRecord(); }},
                                 {nullptr, "&Update + Next", Qt::CTRL | Qt::Key_N, [this] { updateAndNext(); }},
                                 {nullptr, "Update &AND Commit", Qt::CTRL | Qt::Key_F12, [this] { updateAndCommit(); }},
                                 {nullptr, "Update&+Commit+Next", Qt::CTRL | Qt::SHIFT | Qt::Key_F12, [this] { updateCommitNext(); }},
                                 {nullptr, "&Restore Record", {}, [this] { restoreRecord(); }},
                                 Command::separator(),
                                 {nullptr, "&First Record", {}, [this] { firstRecord(); }},
                                 {nullptr, "&Next Record", {}, [this] { nextRecord(); }},
                                 {nullptr, "&Prior Record", {}, [this] { priorRecord(); }},
                                 {nullptr, "&Last Record", {}, [this] { lastRecord(); }},
                                 Command::separator(),
                                 {nullptr, "&Delete Record", {}, [this] { deleteRecord(); }},
                                 Command::separator(),
                                 Command::madeBy(nullptr, "Database &Selection", switchTo(MainTarget::DatabaseSelection)),
                                 Command::madeBy(nullptr, "&Query", switchTo(MainTarget::Query)),
                                 Command(nullptr, "&Imaging", Qt::Key_F12, showImage).disabled(),
                                 Command::separator(),
                                 {nullptr, "E&xit", {}, [this] { exitProgram(); }},
                             }},
        {"mnuEdit", "&Edit", editRows, [this] { prepareEditMenu(); }},
        // "Search" is a command on the menu bar itself: opening the menu runs it, and the empty
        // popup is closed again at once.
        {"mnuSearch", "&Search", {}, [this] { QMetaObject::invokeMethod(
                                                  this, [this] {
             // The call is queued, so it runs after the menu has finished opening. m_searchMenu is
             // assigned only after build() returns, which is in time because this runs on a later
             // user action.
             m_searchMenu->close();
             search(); }, Qt::QueuedConnection); }},
        {"mnuWindows", "&Windows", {}, [this] { prepareWindowsMenu(); }},
        {"mnuHelp", "&Help", {
                                 {nullptr, "Online &Help", {}, [] { SendHelpKey(); }},
                                 {nullptr, "&TechInfo", {}, [this] { m_master.showTechInfo(); }},
                                 {nullptr, "Technical &Support", {}, [this] { m_master.showSupport(); }},
                             }},
    });
    // These positions follow the order of the list given to build(); a menu added before one of
    // them shifts the numbers.
    m_editMenu = m_menus.at(1);
    m_searchMenu = m_menus.at(2);
    m_windowsMenu = m_menus.at(3);
    // Entries are found by their caption, ampersand included, so a caption changed in the rows
    // above must be changed here as well.
    m_actImaging = m_commands->entry(QStringLiteral("&Imaging"));
    m_actUndo = m_commands->entry(QStringLiteral("&Undo"));
    m_actCut = m_commands->entry(QStringLiteral("Cu&t"));
    m_actCopy = m_commands->entry(QStringLiteral("&Copy"));
    m_actPaste = m_commands->entry(QStringLiteral("&Paste"));
    // Each toolbar button shares the action of its menu command, so both routes run the same code.
    m_buttons[0]->setAction(m_commands->entry(QStringLiteral("Clear &Screen")));
    m_buttons[1]->setAction(m_commands->entry(QStringLiteral("&Update Record")));
    m_buttons[2]->setAction(m_commands->entry(QStringLiteral("&Next Record")));
    m_buttons[3]->setAction(m_commands->entry(QStringLiteral("&Prior Record")));
}

QList<QMenu *> Editform::childMenus() const
{
    return m_menus;
}

QAction *Editform::menuAction(const QString &caption) const
{
    return m_commands->entry(caption);
}

// Sets the four editing commands to match the clipboard and the active entry at the moment the
// menu opens. With no active entry, Cut, Copy and Undo are all greyed.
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

// Returns false when the window cannot be used, and showIn() then deletes the form. Only once the
// table is known to have an image file entry does CurrentEntryIndex get a real value; earlier
// exits leave it at -1.
bool Editform::load()
{
    m_state.indexing.CurrentEntryIndex = -1;
    // Shared by the two ways the choice of database can fail: nothing chosen, or a database or
    // table that does not open. It sends the user to the selection window and gives load() its
    // return value.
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
        // The database may already be open when reading the table definition fails, so it is let
        // go before the user chooses again.
        m_db.reset();
        return refuse();
    }

    // Override cursors stack in Qt, so each way out below must restore this one exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<EntryField> fields;
    for (const FieldDef &f : m_table.Fields)
        fields.append({f.Name, f.Type, f.Size});
    m_layout = computeEditLayout(fields);
    // This count bounds the loops over entries in this class. The entries beyond it exist but stay
    // hidden and belong to no field.
    const int count = m_layout.entryFieldCount;
    m_source = std::make_unique<EntryRecordSource>(*m_db, m_table, count);

    // Everything is hidden and emptied first, so that no label or entry outside the new table's
    // range stays visible.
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
        // A field without a length limit gets 32767, which is the default limit of QLineEdit.
        e->setMaxLength(w.maxLength > 0 ? w.maxLength : 32767);
        e->setGeometry(screenPx(editlayout::EntryLeft), screenPx(editlayout::entryTop(i)), screenPx(w.width), screenPx(editlayout::EntryHeight));
        // Binary contents cannot be typed; storing the entry's text would destroy them.
        e->setReadOnly(f.Type == FieldType::Binary);
        rightEdge = std::max(rightEdge, editlayout::EntryLeft + w.width);
    }
    if (m_layout.imagefileIndex < 0) {
        m_state.prompter->plain(QStringLiteral("There is no 'Imagefile' field in the ") + m_state.database.TableName.toUpper() + QStringLiteral(" database.  The database table MUST include a field called 'Imagefile'.  "
                                                                                                                                                "That field will contain the image file path name."));
        // The wait cursor is taken away before the question, since the user has to answer it.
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
    // The viewport gets the visible height and the inner area its full height, starting at the
    // top; the difference is what scrolling uncovers.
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
    // The frame starts 45 units below the buttons, at 360 + 45 = 405, and its height of top - 435
    // makes it end 30 units above the viewport.
    m_commit->setGeometry(screenPx(60), screenPx(ButtonHeight + 45), screenPx(w - 120), screenPx(top - ButtonHeight - 75));

    try {
        m_source->refresh();
    } catch (const DbError &e) {
        // The window stays usable on a new record; the first store will report the problem.
        qCWarning(lcIndexing) << "entry window: reading the records failed:" << e.text();
    }
    // A new record is started even when reading the records failed, so that showRecord() has
    // something to show.
    m_source->addNew();
    showRecord();
    m_commit->setFileName(m_state.indexing.RememberedFileName);
    // This must follow showRecord(), which overwrites each entry and clears m_dirty. The path is
    // put in without raising the flag, so an otherwise untouched new record does not count as
    // having unsaved typing.
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, m_activeImage().tagText);
    m_commit->applySettings();
    QApplication::restoreOverrideCursor();
    return true;
}

void Editform::showDocumentDirectory()
{
    // The directory window is given the commit frame as its target and not this form. The unique
    // connection keeps the destroyed signal from being connected twice when the same directory
    // window is shown again.
    Savedirform *w = Savedirform::showFor(*m_commit, parentWidget(), m_master);
    // The directory window changes this window's frame; it must not outlive it.
    connect(m_commit, &QObject::destroyed, w, &Savedirform::targetGone, Qt::UniqueConnection);
}

// The commit commands are forwarded to the frame, which comes back to this window through the
// RecordSide callbacks when it needs to check or store the record.
void Editform::commitImage(int index)
{
    m_commit->commitImage(index);
}

void Editform::updateAndCommit()
{
    m_commit->updateAndCommit();
}

void Editform::updateCommitNext()
{
    m_commit->updateCommitNext();
}

void Editform::incrementFileNameBox()
{
    m_commit->incrementFileNameBox();
}

// Position i in the result belongs to field i of the table, an order that the storability check
// and saveEntryTexts() both receive.
QStringList Editform::entryTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_layout.entryFieldCount; ++i)
        texts << m_entries[i]->text();
    return texts;
}

// Tests the texts without writing anything. A given path replaces the image file text in the
// copied list only, so the entry on screen does not change; with nullopt the entry is checked as
// it stands. A refusal is reported exactly like a failed store, which also sets ChainAborted.
bool Editform::entriesCanBeStored(const std::optional<QString> &imagefile)
{
    QStringList texts = entryTexts();
    if (m_layout.imagefileIndex >= 0 && imagefile)
        texts[m_layout.imagefileIndex] = *imagefile;
    try {
        CheckEntriesStorable(m_table, texts);
    } catch (const DbError &e) {
        reportStoreFailure(e);
        return false;
    }
    return true;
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
    // An empty or unchanged result does not touch the entry, so it does not mark the record as
    // changed.
    if (!r.path.isEmpty() && r.path != e->text()) {
        setEntryText(e, r.path);
        m_dirty = true;
    }
}

// Puts the window at the right edge of the master's area. With an area of 1000 pixels, a window of
// 700 and a margin of 4, the left edge is at 296; a window wider than the area starts at 0 so that
// its left side stays reachable. Nothing happens while the form has no sub-window around it.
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
    // The Imaging command is created disabled and becomes usable only while there is a look-up to
    // call.
    m_actImaging->setEnabled(bool(m_locateImageFile));
}

void Editform::setActiveImageProvider(ActiveImageProvider provider)
{
    // The provider is copied here first and moved on afterwards; the other order would leave this
    // window with an emptied one. Both sides then ask the same source for the active image.
    m_activeImage = provider;
    m_commit->setActiveImageProvider(std::move(provider));
}

void Editform::setShownPage(std::function<ShownPage()> hook)
{
    m_commit->setShownPage(std::move(hook));
}

void Editform::setMarkCommitted(std::function<void(const QString &)> hook)
{
    m_commit->setMarkCommitted(std::move(hook));
}

void Editform::setRestoreImageMarks(std::function<void(const QString &, const QString &)> hook)
{
    m_commit->setRestoreImageMarks(std::move(hook));
}

QLabel *Editform::dirbox() const
{
    return m_commit->dirbox();
}

QLabel *Editform::fileboxlabel() const
{
    return m_commit->fileboxlabel();
}

QPushButton *Editform::confirmbutton(int i) const
{
    return m_commit->confirmbutton(i);
}

QCheckBox *Editform::autodelete() const
{
    return m_commit->autodelete();
}

QCheckBox *Editform::autodub() const
{
    return m_commit->autodub();
}

QLineEdit *Editform::filenamebox() const
{
    return m_commit->filenamebox();
}

// Keeps to one entry window per master. When one is already open it is brought forward and the
// hooks passed in are ignored; callers inside this class rely on that and pass none. Returns null
// when load() refuses.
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
    // The constructor's default provider stays in place when the hook is empty.
    if (hooks.activeImage)
        form->setActiveImageProvider(hooks.activeImage);
    if (hooks.locateImageFile)
        form->setLocateImageFile(hooks.locateImageFile);
    if (hooks.openNextImageFile)
        form->setOpenNextImageFile(hooks.openNextImageFile);
    form->setShownPage(hooks.shownPage);
    form->setMarkCommitted(hooks.markCommitted);
    form->setRestoreImageMarks(hooks.restoreImageMarks);
    // Loading comes before the form is added to the master's area, so a refused table never shows
    // a half-built window. The form has no parent yet and must be deleted by hand.
    if (!form->load()) {
        delete form;
        return nullptr;
    }
    QMdiSubWindow *sub = mdi->addSubWindow(form);
    // Closing the sub-window destroys the form with it, so the next call builds and loads a new
    // one.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setProperty("tag", QStringLiteral("Edit"));
    sub->setWindowTitle(form->windowTitle());
    form->placeWindow();
    // At start-up the master is not laid out yet; place the window again once its area has a size.
    if (!mdi->isVisible())
        mdi->viewport()->installEventFilter(form);
    // The form is the context object of this connection, so Qt drops it when the form is destroyed
    // and the captured pointer is not used afterwards.
    connect(mdi, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow *w) {
        if (w == sub)
            form->activate();
    });
    sub->show();
    mdi->setActiveSubWindow(sub);
    // When the sub-window did not become the active one, the first activation is run by hand so
    // that the image's records are still looked up.
    if (mdi->activeSubWindow() != sub)
        form->activate();
    return form;
}

// Null when the layout has no image file entry, so callers test the result.
QLineEdit *Editform::imagefileEntry() const
{
    return m_layout.imagefileIndex >= 0 ? m_entries.value(m_layout.imagefileIndex) : nullptr;
}

// Opening a menu can move the focus away from the entry, so the entry that last had the focus
// stands in. That makes the Edit menu commands act on the entry the user came from.
QLineEdit *Editform::activeEntry() const
{
    if (auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget()); e && m_entries.contains(e))
        return e;
    return m_entries.value(m_lastEntryIndex);
}

// Links the window to the active image, but only when that image differs from the one handled
// last. Coming back to the window with the same image returns early and leaves the typing alone.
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
    // Without an image window the last name is used, which makes the comparison below succeed and
    // keeps the records as they are.
    const QString f = image.hasWindow ? image.fileName : *last;
    // An unset last image equals no name, not even an empty one, so the first activation with an
    // image window goes on to the look-up.
    if (last == f) {
        if (f.isEmpty())
            focusFirstEntry();
        return;
    }
    focusFirstEntry();
    // Remembered before the look-up, so that another activation for the same image stops at the
    // comparison above.
    m_state.indexing.LastActivatedImage = f;
    m_source->showImageRecords(m_layout.imagefileIndex, m_state.imaging.CurrentImageFile);
    showRecord();
    if (QLineEdit *e = imagefileEntry()) {
        // The image's tag wins over its file name when it has one. The file name box is dubbed
        // afterwards, from the text that really ended up in the entry.
        setEntryText(e, image.tagText.isEmpty() ? f : image.tagText);
        m_commit->dubIfAuto(e->text());
    }
}

// Makes the entries mirror the source's current record and drops whatever was typed in them.
void Editform::showRecord()
{
    for (int i = 0; i < m_layout.entryFieldCount; ++i) {
        const int limit = m_layout.entries.at(i).maxLength;
        // setEntryText() may have raised the limit for a long path, so the field's own limit is
        // put back for the next record.
        m_entries[i]->setMaxLength(limit > 0 ? limit : 32767);
        m_entries[i]->setText(m_source->entryText(i));
        // Narrow entries show the start of a long value, not its end.
        m_entries[i]->setCursorPosition(0);
    }
    m_dirty = false;
}

// On failure the entries and m_dirty stay as they are, so the user can correct the value and try
// again.
bool Editform::storeEntries()
{
    try {
        m_source->saveEntryTexts(entryTexts());
    } catch (const DbError &e) {
        reportStoreFailure(e);
        return false;
    }
    m_dirty = false;
    return true;
}

// True means the caller may leave the record: either nothing was typed or it has been stored.
bool Editform::storePendingEdits()
{
    return !m_dirty || storeEntries();
}

void Editform::reportStoreFailure(const DbError &e)
{
    // Set before any message appears, so that a chained command sees the failure when control
    // returns to it.
    m_state.indexing.ChainAborted = true;
    if (e.isTypeMismatch()) {
        m_state.prompter->warning(QStringLiteral("Incorrect format."));
        // The message names no field: the entry that holds the refused value takes the focus
        // and says what it expects, as it does when the value is refused on leaving it.
        const int i = m_table.fieldIndex(e.field());
        // The error may name a field that has no entry, or none that can be found; the neutral
        // text box then takes the focus.
        if (i < 0 || i >= m_layout.entryFieldCount) {
            m_utility->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Focusing comes before scrolling: entryFocusIn() makes this the last entry, and
        // setScroll(), which runs when the scroll value changes, gives the focus back to the last
        // entry.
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
    m_source->startNew();
    showRecord();
}

// Does not touch m_dirty; the caller decides whether the new text counts as typing. With a limit
// of 50, a path of 60 characters raises the limit to 60, and it stays there until showRecord()
// resets it.
void Editform::setEntryText(QLineEdit *e, const QString &text)
{
    // The length limit is for typing: a longer path put in by the program must not be cut
    // silently, the store refuses it instead.
    if (text.size() > e->maxLength())
        e->setMaxLength(int(text.size()));
    e->setText(text);
}

// An index outside the table's entries, -1 included, does nothing, so callers need not check it
// first.
void Editform::focusEntry(int i)
{
    if (QLineEdit *e = m_entries.value(i); e && i < m_layout.entryFieldCount)
        e->setFocus(Qt::OtherFocusReason);
}

void Editform::focusFirstEntry()
{
    focusEntry(0);
}

// Starts over without calling storeEntries(). The current image's path is filled in but not marked
// as typing.
void Editform::clearScreen()
{
    startNewRecord();
    if (QLineEdit *e = imagefileEntry())
        setEntryText(e, m_state.imaging.CurrentImageFile);
    focusFirstEntry();
}

// The values for Repeat are taken first, because startNewRecord() replaces the entries. Empty
// entries are passed over: after a record with Smith and then one with a blank in the same entry,
// Repeat still offers Smith. When the store fails the record stays on screen.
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
    // Cleared at the start so that a failure from an earlier command does not stop this one. The
    // result of updateRecord() is not needed, since a failed store sets the flag.
    m_state.indexing.ChainAborted = false;
    updateRecord();
    QApplication::processEvents();
    if (m_state.indexing.ChainAborted)
        return;
    if (!m_openNextImageFile)
        return;
    m_openNextImageFile();
    QApplication::processEvents();
    // Checked again because opening the next file may itself have ended the chain.
    if (!m_state.indexing.ChainAborted)
        showIn(m_master);
}

void Editform::restoreRecord()
{
    // Copies the record from the source again, which undoes unsaved typing.
    showRecord();
}

// The shared path of the four move commands; the step is a member function of the record source.
// Unsaved typing is stored first, and when that fails the window stays on the record so that
// nothing typed is lost. With no records there is nowhere to go and only the focus moves.
void Editform::runMove(void (EntryRecordSource::*step)())
{
    if (m_source->isEmpty()) {
        focusFirstEntry();
        return;
    }
    if (!storePendingEdits())
        return;
    m_source->moveLogged(step);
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
    m_source->deleteAndStartNew();
    showRecord();
}

void Editform::cloneRecord()
{
    // The texts are copied before the store, because starting the new record replaces the entries.
    // Only the first RepeatCount entries are carried over.
    QStringList texts;
    for (int i = 0; i < editlayout::RepeatCount && i < m_layout.entryFieldCount; ++i)
        texts << m_entries[i]->text();
    // A store that fails is reported and nothing moves, so the typing is not lost.
    if (!storeEntries())
        return;
    startNewRecord();
    for (int i = 0; i < texts.size(); ++i)
        m_entries[i]->setText(texts.at(i));
    // The clone exists only in the entries so far; marking it as changed makes a later move store
    // it.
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
    // activeEntry() and setScroll() return to this entry when the focus is elsewhere.
    m_lastEntryIndex = i;
}

// Checks the value when the focus moves to another widget of this window. When the focus leaves
// the window the function returns early, so the entry keeps its focus colour and its value is not
// judged.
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
        // The focus change is still under way here, so taking the focus back is queued until it
        // has finished. The entry is the context object, so the call is dropped if the entry is
        // destroyed first.
        QMetaObject::invokeMethod(
            e, [e] { e->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        break;
    }
}

void Editform::setScroll(int value)
{
    m_picture1->move(0, screenPx(editlayout::scrolledAreaTop(value)));
    // Scrolling gives the focus back to the last entry, so typing can go on there.
    focusEntry(m_lastEntryIndex);
}

bool Editform::eventFilter(QObject *watched, QEvent *e)
{
    // The area is reached through the watched viewport, not through the master: while the
    // master window is being destroyed its children still send events here, and the master's
    // own part is gone by then.
    if (auto *area = qobject_cast<QMdiArea *>(watched->parent()); area && watched == area->viewport())
        return masterAreaEvent(area, e);
    // This test must come before the one for labels: the action box is a QLabel too and would
    // otherwise be treated as a field name.
    if (watched == m_commit || watched == m_actionbox)
        return hoverEvent(e);
    // Placed before the entry handling because it applies to all watched text boxes, the file name
    // box included, and not just to record entries.
    if (e->type() == QEvent::ShortcutOverride && qobject_cast<QLineEdit *>(watched))
        return textBoxShortcut(static_cast<QKeyEvent *>(e));
    if (auto *l = qobject_cast<QLabel *>(watched))
        return labelEvent(int(m_labels.indexOf(l)), e);
    if (auto *entry = qobject_cast<QLineEdit *>(watched))
        if (const int i = int(m_entries.indexOf(entry)); i >= 0)
            return entryEvent(i, entry, e);
    return QWidget::eventFilter(watched, e);
}

bool Editform::masterAreaEvent(QMdiArea *area, QEvent *e)
{
    // At start-up the window is placed again once the master's area has its size.
    if (e->type() == QEvent::Resize && area->isVisible()) {
        // Watching ends with the first resize of a visible area, so later resizes of the master do
        // not move a window the user has placed elsewhere.
        area->viewport()->removeEventFilter(this);
        placeWindow();
    }
    return false;
}

bool Editform::hoverEvent(QEvent *e)
{
    if (e->type() == QEvent::MouseMove)
        m_actionbox->clear();
    return false;
}

// Qt asks a text box through ShortcutOverride whether it wants a key before any shortcut fires.
// For Ctrl+U the loop finds Update Record, refuses the override and hides the event from the box,
// so the menu command runs. Undo, Cut, Copy and Paste are left out so that each box handles them
// for its own text.
bool Editform::textBoxShortcut(QKeyEvent *k)
{
    // Text boxes claim some keys of the window's menus for themselves (Ctrl+U deletes the
    // line on X11); those keys belong to the menus, all but the editing ones.
    const QKeySequence pressed(k->keyCombination());
    for (QMenu *m : m_menus)
        for (QAction *a : m->actions())
            if (!a->shortcut().isEmpty() && a->shortcut() == pressed && a != m_actUndo && a != m_actCut && a != m_actCopy && a != m_actPaste) {
                k->ignore();
                return true;
            }
    return false;
}

bool Editform::labelEvent(int i, QEvent *e)
{
    // A click on a field's name goes to its entry.
    if (i >= 0 && e->type() == QEvent::MouseButtonPress) {
        // The index is -1 for a label that belongs to no field, and such clicks pass through
        // untouched.
        focusEntry(i);
        return true;
    }
    return false;
}

// Returning true keeps the event from the entry. Focus events are passed on, since the text box
// needs them for its own cursor and selection.
bool Editform::entryEvent(int i, QLineEdit *entry, QEvent *e)
{
    switch (e->type()) {
    case QEvent::KeyPress:
        return entryKeyPress(i, entry, static_cast<QKeyEvent *>(e));
    case QEvent::MouseButtonDblClick:
        // A double click on the image file entry takes the path of the active image.
        if (i != m_layout.imagefileIndex)
            return false;
        // Without an image window the text stays, but the double click is still consumed and
        // selects no word.
        if (const ActiveImageInfo image = m_activeImage(); image.hasWindow) {
            setEntryText(entry, image.fileName);
            m_dirty = true;
        }
        return true;
    case QEvent::FocusIn:
        entryFocusIn(i);
        return false;
    case QEvent::FocusOut:
        // Qt has already switched to the new focus widget when it sends FocusOut, so this is where
        // the focus is going.
        entryFocusOut(i, QApplication::focusWidget());
        return false;
    default:
        return false;
    }
}

bool Editform::entryKeyPress(int i, QLineEdit *entry, QKeyEvent *k)
{
    // The walk along the focus chain skips widgets that are outside this window, hidden, disabled
    // or not reachable by Tab, and it stops when it comes round to the entry itself. In that case
    // the focus stays, and the key is consumed all the same.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter moves on like Tab instead of reaching the entry.
        for (QWidget *w = entry->nextInFocusChain(); w && w != entry; w = w->nextInFocusChain())
            if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        return true;
    }
    // Plain Up and Down move between entries and are consumed even at the first and last one; with
    // a modifier they reach the text box.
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
    return false;
}

void Editform::mouseMoveEvent(QMouseEvent *e)
{
    m_actionbox->clear();
    QWidget::mouseMoveEvent(e);
}

void Editform::buildAsciiList()
{
    QFont listFont = m_asciilist->font();
    listFont.setPointSize(12);
    m_asciilist->setFont(listFont);
    // The list must not take the focus: choosing from it is not leaving the entry, which
    // would hide the list before the click arrives.
    m_asciilist->setFocusPolicy(Qt::NoFocus);
    connect(m_asciilist, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { chooseAsciiItem(m_asciilist->row(item)); });
}

// Uses this window's own focus widget, which Qt remembers while another window has the focus,
// unlike the application-wide one in activeEntry(). A text box that is not a record entry, such as
// the file name box, gives -1.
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

// Sends a real Tab key press rather than choosing a widget, so the focus moves as it does for the
// user and the check on leaving an entry runs. entryKeyPress() lets Tab through.
void Editform::pressTab()
{
    QWidget *w = focusWidget();
    if (!w)
        return;
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
}

// Works in any text box of the window, not only in record entries. Nothing is changed, and the
// focus does not move on, unless an expansion was found and the box can be edited.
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
    // The found text is selected and then replaced by the insertion: a start of 4 and a length of
    // 3 replace characters 4 to 6. Unlike setText(), this keeps the box's undo history.
    e->setSelection(r.start, r.length);
    e->insert(r.replacement);
    // A change in the file name box is no change to the record.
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
    // Tab follows whether or not there was a value to repeat, so the key can be pressed through
    // entry after entry.
    pressTab();
}

void Editform::createTemplate()
{
    // All remembered places are written; those past the table's last entry become empty, so values
    // from an earlier, wider table do not linger.
    for (int i = 0; i < entryaids::RememberedEntries; ++i)
        m_state.indexing.TemplateValues[std::size_t(i)] = i < m_layout.entryFieldCount ? m_entries[i]->text() : QString();
}

void Editform::postTemplate()
{
    QStringList current;
    for (int i = 0; i < m_layout.entryFieldCount; ++i)
        current << m_entries[i]->text();
    const QStringList posted = PostedTemplate(m_state.indexing.TemplateValues, current, m_layout.imagefileIndex);
    // Only entries that really differ are set, so a template that changes nothing leaves the
    // record unmarked and the cursors where they were.
    for (int i = 0; i < posted.size(); ++i)
        if (posted.at(i) != current.at(i)) {
            setEntryText(m_entries[i], posted.at(i));
            m_dirty = true;
        }
}

void Editform::showAsciiList()
{
    // The target is noted now, for chooseAsciiItem() to use when the click comes. With no entry
    // focused, the earlier target is kept.
    if (const int i = focusedEntryIndex(); i >= 0)
        m_asciiTargetIndex = i;
    // The list is filled on first use and reused after that.
    if (m_asciilist->count() == 0)
        m_asciilist->addItems(AsciiListItems());
    m_asciilist->setGeometry(0, screenPx(480), screenPx(1300), screenPx(3600));
    m_asciilist->raise();
    m_asciilist->show();
}

void Editform::chooseAsciiItem(int row)
{
    m_asciilist->hide();
    // The row is turned back into a character by the same helper set that made the rows. A row
    // without a character, a missing target or a read-only entry ends the command with the list
    // already hidden.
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
    // Record entries go through setEntryText(), so the added line break is not cut off by the
    // length limit; other boxes keep their limit.
    if (m_entries.contains(e)) {
        setEntryText(e, r.text);
        m_dirty = true;
    } else {
        e->setText(r.text);
    }
    // Setting the text moves the cursor to the end, so the caret is put back afterwards.
    e->setCursorPosition(r.caret);
}

// Searches the field whose entry has the focus, so without one there is nothing to build a
// statement from. The entry index serves directly as the field index.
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
        // The search has already positioned the source, so showing the record is all that remains.
        showRecord();
        break;
    case SearchOutcome::NoRecords:
        m_state.prompter->warning(entryaids::NoRecordsFound);
        // With no match the window goes on with an empty new record.
        startNewRecord();
        break;
    // After a failed search the entries stay as they were.
    case SearchOutcome::Failed:
        break;
    }
}
