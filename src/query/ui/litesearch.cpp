/*
 * Turns up to three filter criteria into SQL, streams the matching rows into a grid and opens the
 * image of the current row. showIn creates the window, and load fills it from the table definition
 * and the saved defaults. search gives BuildQuerySql a snapshot of the controls, then takes rows
 * from FillQueryResult in batches, processing events between them. During that time m_searching is
 * set, and m_stopRequested says how the search should end: 1 stops it, 2 starts a new one. search
 * also leaves the Imagefile column in the shared state, where showRecordImage looks it up.
 */
#include "query/ui/litesearch.h"

#include "widgets/helpkey.h"
#include "widgets/commandtable.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "common/twips.h"
#include "common/numbertext.h"
#include "data/database.h"
#include "query/log.h"
#include "query/queryimage.h"
#include "query/queryresult.h"
#include "query/queryresultmodel.h"
#include "widgets/picturebutton.h"
#include "widgets/screentwips.h"
#include "widgets/toolbaricons.h"
#include "widgets/windowswitcher.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>

namespace {

const char *const hoverTexts[3] = {"Search (F8)", "Display image (F12)", "Clear all"};
const QString ReadSection = QStringLiteral("QueryDefault");
const QString WriteSection = QStringLiteral("Querydefault");
constexpr int GridLeft = 180;
constexpr int GridTop = 2520;
// Rows reach the grid in batches, with pending events let through between them, so that a long
// result neither repaints per row nor leaves Escape unanswered.
constexpr int BatchRows = 200;
constexpr int BatchMs = 40;

// Search and show image borrow the master's pictures for the same commands; clear is a page
// with a sweep across it.
QPixmap queryButtonPicture(int index, QSize size, bool pressed)
{
    if (index == 0)
        return toolbarPicture(2, size, pressed);
    if (index == 1)
        return toolbarPicture(3, size, pressed);
    QPixmap pm(size);
    pm.fill(QColor(0xc0, 0xc0, 0xc0));
    QPainter p(&pm);
    const int off = pressed ? 1 : 0;
    p.setPen(pressed ? QColor(0x40, 0x40, 0x40) : QColor(0xff, 0xff, 0xff));
    p.drawLine(0, 0, size.width() - 1, 0);
    p.drawLine(0, 0, 0, size.height() - 1);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(size.width() - 1, 0, size.width() - 1, size.height() - 1);
    p.drawLine(0, size.height() - 1, size.width() - 1, size.height() - 1);
    const QRect page(size.width() / 4 + off, size.height() / 6 + off, size.width() / 2, size.height() * 2 / 3);
    p.fillRect(page, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(page);
    p.setPen(QPen(QColor(0xc0, 0, 0), 2));
    p.drawLine(page.topLeft(), page.bottomRight());
    p.drawLine(page.topRight(), page.bottomLeft());
    return pm;
}

QRect twipRect(int left, int top, int width, int height)
{
    return QRect(screenPx(left), screenPx(top), screenPx(width), screenPx(height));
}

// Climbs the parent chain from the object to the window. An object that is not a widget fails the
// cast, so the loop does not run and the answer is false.
bool isInside(const QObject *o, const QWidget *window)
{
    for (auto *w = qobject_cast<const QWidget *>(o); w; w = w->parentWidget())
        if (w == window)
            return true;
    return false;
}

} // namespace

Litesearch::Litesearch(MainFrame &master, QWidget *parent)
    : QWidget(parent)
    , m_master(master)
    , m_state(master.state())
{
    setObjectName(QStringLiteral("Litesearch"));
    setProperty("tag", QStringLiteral("SQL2"));
    setWindowIcon(QIcon(toolbarPicture(2, QSize(16, 16), false)));
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    setPalette(pal);
    QFont f = font();
    f.setPointSizeF(8.25);
    setFont(f);
    // The controls come first because buildMenus attaches its actions to the picture buttons
    // created here.
    buildControls();
    buildMenus();
    // Escape must reach the window whichever control has the focus, also while rows arrive.
    qApp->installEventFilter(this);
}

Litesearch::~Litesearch()
{
    // Removed before the members are destroyed, so that no application event reaches eventFilter
    // during the teardown.
    qApp->removeEventFilter(this);
}

void Litesearch::buildControls()
{
    QFont labelFont = font();
    labelFont.setPointSizeF(9.75);
    // Creates a caption and appends it to m_labels. The first one made must stay Label1, since
    // eventFilter recognizes it as m_labels.value(0).
    auto label = [&](const char *name, const char *text, int left, int top) {
        auto *l = new QLabel(QString::fromLatin1(text), this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(labelFont);
        l->setGeometry(twipRect(left, top, 1800, 270));
        l->setMouseTracking(true);
        m_labels.append(l);
        return l;
    };
    const int lefts[3] = {120, 2040, 3960};
    const char *fieldLabels[3] = {"Label1", "Label4", "Label10"};
    const char *operatorLabels[3] = {"Label2", "Label5", "Label9"};
    const char *filterLabels[3] = {"Label3", "Label6", "Label8"};
    for (int i = 0; i < 3; ++i) {
        QLabel *fl = label(fieldLabels[i], "Search Field:", lefts[i], 450);
        if (i == 0)
            fl->installEventFilter(this); // hovering it empties the yellow box
        auto *fb = new QComboBox(this);
        fb->setObjectName(QStringLiteral("Fieldbox(%1)").arg(i));
        fb->setAccessibleName(QStringLiteral("Search Field %1").arg(i + 1));
        fb->setGeometry(twipRect(lefts[i], 720, 1800, 315));
        m_fieldbox.append(fb);

        label(operatorLabels[i], "Search Operator:", lefts[i], 1050);
        auto *ob = new QComboBox(this);
        ob->setObjectName(QStringLiteral("Operatorbox(%1)").arg(i));
        ob->setAccessibleName(QStringLiteral("Search Operator %1").arg(i + 1));
        ob->setGeometry(twipRect(lefts[i], 1320, 1800, 315));
        m_operatorbox.append(ob);

        label(filterLabels[i], "Filter:", lefts[i], 1620);
        auto *cb = new QLineEdit(this);
        cb->setObjectName(QStringLiteral("criteriabox(%1)").arg(i));
        cb->setAccessibleName(QStringLiteral("Filter %1").arg(i + 1));
        cb->setGeometry(twipRect(lefts[i], 1890, 1800, 315));
        m_criteriabox.append(cb);

        // activated fires only for a choice made by the user, so the setCurrentIndex calls in
        // applyDefaults do not move the focus.
        connect(fb, &QComboBox::activated, cb, [cb] { cb->setFocus(Qt::OtherFocusReason); });
        connect(ob, &QComboBox::activated, cb, [cb] { cb->setFocus(Qt::OtherFocusReason); });
    }

    // The two connectors are separate choices: the second pair sits in a box of its own.
    auto option = [this](const char *text, int index, QWidget *parent, QRect at) {
        auto *r = new QRadioButton(QString::fromLatin1(text), parent);
        r->setObjectName(QStringLiteral("Andor(%1)").arg(index));
        r->setGeometry(at);
        m_andor.append(r);
    };
    // Radio buttons exclude each other among siblings of one parent, which is why the second pair
    // needs m_picture1. The indexes matter too: currentSearch reads the And buttons at 0 and 2.
    option("And", 0, this, twipRect(2040, 240, 700, 255));
    option("Or", 1, this, twipRect(2760, 210, 700, 255));
    m_picture1 = new QWidget(this);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(twipRect(3900, 210, 1515, 285));
    option("And", 2, m_picture1, twipRect(0, 0, 700, 285));
    option("Or", 3, m_picture1, twipRect(720, 0, 700, 285));
    m_andor[0]->setChecked(true);
    m_andor[2]->setChecked(true);

    auto *l7 = label("Label7", "List:", 5940, 150);
    m_selectbox = new QListWidget(this);
    m_selectbox->setObjectName(QStringLiteral("Selectbox"));
    m_selectbox->setAccessibleName(QStringLiteral("List"));
    m_selectbox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_selectbox->setGeometry(twipRect(5940, 420, 1635, 1785));
    l7->setBuddy(m_selectbox);

    m_model = new QueryResultModel(this);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Thegrid"));
    m_grid->setAccessibleName(QStringLiteral("Result"));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setDefaultSectionSize(screenPx(240));
    // Only the position is set here; placeWindow gives the grid its size once the window's own
    // size is known.
    m_grid->move(screenPx(GridLeft), screenPx(GridTop));
    m_grid->installEventFilter(this);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { showRecordImage(); });

    const QSize size(screenPx(360), screenPx(330));
    for (int i = 0; i < 3; ++i) {
        auto *b = new PictureButton(i, QString::fromLatin1(hoverTexts[i]), size, queryButtonPicture, this);
        b->setObjectName(QStringLiteral("Thebutton(%1)").arg(i));
        // The buttons start at 60, 420 and 780 twips, each 360 wide, so they stand edge to edge.
        b->move(screenPx(60 + 360 * i), screenPx(30));
        connect(b, &PictureButton::hovered, this, [this](int index) { m_yellowbox->setText(m_buttons[index]->hoverText()); });
        m_buttons.append(b);
    }
    m_yellowbox = new QLabel(this);
    m_yellowbox->setObjectName(QStringLiteral("yellowbox"));
    m_yellowbox->setGeometry(twipRect(1320, 60, 2175, 255));
    m_yellowbox->setMouseTracking(true);
    m_yellowbox->installEventFilter(this);
}

void Litesearch::buildMenus()
{
    m_commands = new CommandTable(this);
    // Entries that lead to other windows are made by the master, which receives the menu and this
    // window, instead of running a handler here.
    auto switchEntry = [this](const char *caption, MainTarget target) {
        return Command::madeBy(nullptr, caption,
            [this, target](QMenu *menu, const QString &text) { return m_master.addSwitchEntry(menu, target, text, this); });
    };
    m_menus = m_commands->build({
        {"mnuFile", "&File",
            {
                {nullptr, "&Search", Qt::Key_F8, [this] { search(); }},
                {nullptr, "Show &Image", Qt::Key_F12, [this] { showRecordImage(); }},
                {nullptr, "&Clear", {}, [this] { clearFilters(); }},
                Command::separator(),
                switchEntry("Database &Selection", MainTarget::DatabaseSelection),
                switchEntry("&Data Edit", MainTarget::DataEdit),
                Command::separator(),
                {nullptr, "E&xit", {},
                    [this] {
                        // Inside the MDI area the frame has to be closed, as closing only the
                        // widget would leave the frame behind. The frame asks this widget first,
                        // so closeEvent can still refuse.
                        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
                            sub->close();
                        else
                            close();
                    }},
            }},
        {"mnuSetup", "&Setup",
            {
                {nullptr, "Save &Setting", {}, [this] { saveSetting(); }},
                Command::separator(),
                {nullptr, "System Setup, &Preferences", {}, [this] { m_master.showSetup(); }},
            }},
        {"mnuHelp", "&Help",
            {
                {nullptr, "Online &Help", {}, [] { SendHelpKey(); }},
                {nullptr, "&TechInfo", {}, [this] { m_master.showTechInfo(); }},
                {nullptr, "Technical &Support", {}, [this] { m_master.showSupport(); }},
                {nullptr, "SQL Statement", {}, [this] { showSqlStatement(); }},
            }},
    });
    // The picture buttons run the File menu's entries.
    m_buttons[0]->setAction(m_commands->entry(QStringLiteral("&Search")));
    // Entries are looked up by the caption used in the table above, ampersand included, so a
    // caption changed there has to change here as well.
    m_buttons[1]->setAction(m_commands->entry(QStringLiteral("Show &Image")));
    m_buttons[2]->setAction(m_commands->entry(QStringLiteral("&Clear")));
}

QAction *Litesearch::menuAction(const QString &caption) const
{
    return m_commands->entry(caption);
}

// Fills the controls once, after the window has been put into its frame. Failure to open the
// database or read the table is logged and leaves the window usable but without fields; the
// Imagefile warning then appears as well, because no such field was found.
void Litesearch::load()
{
    setWindowTitle(QStringLiteral("Search Lite"));
    try {
        m_db = Database::open(m_state.database.DatabasePath, false, false);
    } catch (const std::exception &e) {
        qCWarning(lcQuery) << "query database" << m_state.database.DatabasePath << "not opened:" << e.what();
    }
    bool hasImagefile = false;
    if (m_db) {
        try {
            m_fieldInfo = m_db->tableDef(m_state.database.TableName).Fields;
        } catch (const std::exception &e) {
            qCWarning(lcQuery) << "table" << m_state.database.TableName << "not read:" << e.what();
        }
    }
    // A position in a field box equals the position in m_fieldInfo, and BuildQuerySql relies on
    // that. Every field is therefore added, Imagefile included, in table order.
    for (int i = 0; i < 3; ++i)
        for (const FieldDef &f : m_fieldInfo)
            m_fieldbox[i]->addItem(f.Name);
    // The display list leaves Imagefile out, so its positions can differ from those of the field
    // boxes. With the fields LetterNo, Imagefile, Sender, the last one is entry 2 in a field box
    // but row 1 here.
    for (const FieldDef &f : m_fieldInfo) {
        if (f.Name.compare(QLatin1String("IMAGEFILE"), Qt::CaseInsensitive) == 0)
            hasImagefile = true;
        else
            m_selectbox->addItem(f.Name);
    }
    if (!hasImagefile)
        m_state.prompter->warning(QStringLiteral("The ") + m_state.database.TableName.toUpper()
            + QStringLiteral(" database table does not have a field called 'Imagefile'.  "
                             "You will not be able to do a search."));
    for (int i = 0; i < 3; ++i)
        m_operatorbox[i]->addItems(QueryOperatorNames());
    applyDefaults();
}

void Litesearch::applyDefaults()
{
    auto position = [this](const QString &key, const char *def) {
        return int(ReadNumberSetting(m_state, ReadSection, key, QString::fromLatin1(def), 4));
    };
    // A saved position may come from a table with more fields. One outside the box's range selects
    // nothing: 9 in a box of five entries becomes -1.
    auto choose = [](QComboBox *box, int pos) { box->setCurrentIndex(pos >= 0 && pos < box->count() ? pos : -1); };
    const char *fieldDefaults[3] = {"0", "1", "1"};
    for (int i = 0; i < 3; ++i) {
        choose(m_fieldbox[i], position(QStringLiteral("Field%1").arg(i + 1), fieldDefaults[i]));
        choose(m_operatorbox[i], position(QStringLiteral("Operator%1").arg(i + 1), "1"));
    }
    QString list = ReadSetting(m_state, ReadSection, QStringLiteral("List"), QString(), 99).trimmed();
    auto pick = [this](const QString &text) {
        // Saved list positions count from 1 and list rows from 0. A number outside the list is
        // skipped, as when the table now has fewer fields.
        const int pos = int(numbertext::leadingNumber(text)) - 1;
        if (pos >= 0 && pos < m_selectbox->count())
            m_selectbox->item(pos)->setSelected(true);
    };
    // Each pass hands over the whole remaining text and relies on its leading number, then cuts
    // past the comma. For "2,5" the first pass selects row 1, and the pick after the loop handles
    // "5" and selects row 4.
    while (list.contains(QLatin1Char(','))) {
        const QString head = list;
        list = list.mid(list.indexOf(QLatin1Char(',')) + 1);
        pick(head);
    }
    pick(list);
}

// Stores the chosen fields, operators and display entries for applyDefaults to read. Filter texts
// and the And/Or choices are not saved. A box without a choice is written as -1.
void Litesearch::saveSetting()
{
    for (int i = 0; i < 3; ++i) {
        WriteSetting(m_state, WriteSection, QStringLiteral("Field%1").arg(i + 1), QString::number(m_fieldbox[i]->currentIndex()));
        WriteSetting(m_state, WriteSection, QStringLiteral("Operator%1").arg(i + 1),
            QString::number(m_operatorbox[i]->currentIndex()));
    }
    QStringList chosen;
    for (int i = 0; i < m_selectbox->count(); ++i)
        if (m_selectbox->item(i)->isSelected())
            chosen << QString::number(i + 1);
    // Rows 0 and 2 chosen are written as "1,3"; with nothing chosen the text is empty.
    WriteSetting(m_state, WriteSection, QStringLiteral("List"), chosen.join(QLatin1Char(',')));
}

// Empties only the filter texts; fields, operators, connectors and the result in the grid stay as
// they are.
void Litesearch::clearFilters()
{
    for (QLineEdit *c : m_criteriabox)
        c->clear();
}

// Shows the statement of the latest search that got as far as having one, even if no database was
// open to run it.
void Litesearch::showSqlStatement()
{
    m_state.prompter->plain(m_state.query.LastQuerySql);
}

// Copies the controls into a plain value, so the builder needs no access to the window.
// displayList and displayChosen are filled in the same loop and stay equal in length.
QuerySearch Litesearch::currentSearch() const
{
    QuerySearch s;
    s.tableName = m_state.database.TableName;
    s.fields = m_fieldInfo;
    for (int i = 0; i < m_selectbox->count(); ++i) {
        s.displayList << m_selectbox->item(i)->text();
        s.displayChosen << m_selectbox->item(i)->isSelected();
    }
    for (int i = 0; i < 3; ++i)
        s.criteria[i] = {m_fieldbox[i]->currentIndex(), m_operatorbox[i]->currentIndex(), m_criteriabox[i]->text()};
    // Reading the And button of each pair is enough, because its Or button is checked exactly when
    // it is not.
    s.connectorIsAnd = {m_andor[0]->isChecked(), m_andor[2]->isChecked()};
    return s;
}

void Litesearch::search()
{
    // The events let through while a result arrives include the user's keys, so a search can
    // be asked for during another: the one arriving ends without a question and the new one
    // starts from the beginning once it has unwound.
    if (m_searching) {
        m_stopRequested = 2;
        return;
    }
    // Set before the builder runs, since its questions to the user can let events through as well.
    // Every return below has to clear it again, or later searches would only request a restart and
    // the window would refuse to close.
    m_searching = true;
    // The old result goes at once, leaving one blank column, so a search that ends early does not
    // show rows from the previous one.
    m_model->reset({QueryColumn{}});
    setCurrentCell(1, 0);
    // Escape sets the request even when no search is running; without this reset such an earlier
    // key press could end the new search.
    m_stopRequested = 0;

    const QueryBuild b = BuildQuerySql(currentSearch(), *m_state.prompter);
    // The builder only reports its changes. They are put into the controls here, before the
    // outcome is looked at, so the user sees them even when the search ends without a statement.
    if (b.choseAllDisplayEntries)
        for (int i = 0; i < m_selectbox->count(); ++i)
            m_selectbox->item(i)->setSelected(true);
    for (int i = 0; i < 3; ++i)
        if (b.trimmedFilters[i])
            m_criteriabox[i]->setText(*b.trimmedFilters[i]);
    if (!b.columns.isEmpty()) {
        m_model->reset(b.columns);
        // Kept in the shared state because showRecordImage needs to know which column holds the
        // path long after this search has returned.
        m_state.query.ImagefileColumn = b.imagefileColumn;
        for (int c = 0; c < b.columns.size(); ++c)
            m_grid->setColumnWidth(c, screenPx(b.columns[c].widthTwips));
    }
    if (b.outcome != QueryBuild::Outcome::Statement) {
        if (b.outcome == QueryBuild::Outcome::Stopped && b.focusCriterion >= 0 && b.focusCriterion < 3)
            m_criteriabox[b.focusCriterion]->setFocus(Qt::OtherFocusReason);
        m_searching = false;
        return;
    }
    m_state.query.LastQuerySql = b.statement;
    if (!m_db) {
        qCWarning(lcQuery) << "search without a database";
        m_searching = false;
        return;
    }

    // Rows wait here until the next flush. The list is local, so whatever has not been flushed is
    // dropped when the function returns.
    QList<QStringList> pending;
    QElapsedTimer since;
    since.start();
    auto flush = [&] {
        m_model->appendRows(pending);
        pending.clear();
    };
    const QueryFill fill = FillQueryResult(
        *m_db, b.statement, *m_state.prompter, m_stopRequested,
        [&] {
            // Whichever limit comes first ends the batch: a fast query flushes at 200 rows, while
            // a slow one that brings three rows in 40 ms shows those three.
            if (pending.size() >= BatchRows || since.elapsed() >= BatchMs) {
                flush();
                // Escape, F8 and a close request get in at this point and change m_stopRequested.
                // The clock restarts afterwards, so time spent on events does not count towards
                // the next batch.
                QCoreApplication::processEvents();
                since.restart();
            }
        },
        [&](const QStringList &cells) { pending.append(cells); });
    m_stopRequested = 0;
    // The pending rows are not flushed, because the next search resets the grid anyway. The zero
    // timer starts that search from the event loop after this call has returned, and m_searching
    // must be false by then or it would only request another restart.
    if (fill.end == QueryFill::End::Replaced) {
        m_searching = false;
        QTimer::singleShot(0, this, &Litesearch::search);
        return;
    }
    // Adds the last, partly filled batch. Rows that arrived before a stop or a read error are kept
    // in the grid.
    flush();
    if (fill.end == QueryFill::End::ReadFailed)
        qCWarning(lcQuery) << "result read stopped after" << fill.rows << "rows:" << fill.error;
    setCurrentCell(1, m_state.query.ImagefileColumn);
    m_searching = false;
}

// Converts the model's row to the grid count, where the header is 0: model row 0 is row 1. Without
// a current cell the result is 0.
int Litesearch::currentRow() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

int Litesearch::currentColumn() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? i.column() : 0;
}

// Adds the header to the model's rows, which include the empty last one. Five records give rows 0
// to 6, so the count is 7.
int Litesearch::gridRowCount() const
{
    return m_model->rowCount() + 1;
}

// Takes a row in the grid count, so row 1 becomes model row 0. If the model has no such cell, as
// for the header row, the current cell stays where it is.
void Litesearch::setCurrentCell(int row, int column)
{
    const QModelIndex i = m_model->index(row - 1, column);
    if (i.isValid())
        m_grid->setCurrentIndex(i);
}

// Reads the path from the Imagefile column of the current row, whichever column the user is on,
// and the caption from the current cell. Both are read before the hook runs, since it may move the
// current cell.
void Litesearch::showRecordImage()
{
    const int column = currentColumn();
    const QString cellText = m_grid->currentIndex().data().toString();
    const QString stored = m_model->cellText(currentRow() - 1, m_state.query.ImagefileColumn);
    m_state.imaging.CurrentImageFile = stored;
    if (m_hooks.showImage)
        m_hooks.showImage(stored, cellText);
    else
        qCInfo(lcQuery) << "no image windows to show" << stored;
    // The row is read again after the hook but the column is the earlier one, so a hook that
    // stepped to another record keeps its row.
    setCurrentCell(currentRow(), column);
}

// Steps back one record, keeping the column, and shows its image. When PriorQueryRow gives no row
// it beeps and leaves the current cell and image alone.
void Litesearch::showPriorQueryImage()
{
    const std::optional<int> row = PriorQueryRow(currentRow());
    if (!row) {
        m_state.prompter->beep();
        return;
    }
    setCurrentCell(*row, currentColumn());
    showRecordImage();
}

void Litesearch::showNextQueryImage()
{
    // Unlike stepping back, this needs the row count to know where the records end.
    const std::optional<int> row = NextQueryRow(currentRow(), gridRowCount());
    if (!row) {
        m_state.prompter->beep();
        return;
    }
    setCurrentCell(*row, currentColumn());
    showRecordImage();
}

// Deletes at the current row again and again instead of walking the selection. With model rows 2
// to 4 selected and row 2 current, three passes each remove row 2 as the next one moves up into
// it.
void Litesearch::deleteSelectedRows()
{
    QItemSelectionModel *sel = m_grid->selectionModel();
    const QModelIndexList rows = sel->selectedRows();
    if (rows.isEmpty())
        return;
    int first = rows.first().row();
    int last = first;
    for (const QModelIndex &i : rows) {
        first = std::min(first, i.row());
        last = std::max(last, i.row());
    }
    // The span from first to last selected row limits the number of passes; the loop ends sooner
    // when the current row is not selected.
    for (int n = 0; n <= last - first; ++n) {
        QCoreApplication::processEvents();
        // Read anew on each pass, because the events just processed may have moved the current
        // cell or changed the selection.
        const QModelIndex current = m_grid->currentIndex();
        if (!current.isValid() || !sel->isSelected(current))
            break;
        if (current.row() >= m_model->recordCount())
            break; // the empty last row stays
        // A plain model index does not follow removals, so current still holds the old row number,
        // which now belongs to the row that moved up. NoUpdate below leaves the remaining
        // selection intact for the next pass.
        m_model->removeDataRows(current.row(), 1);
        // The grid keeps its current row position; the row that moved up into it is current.
        sel->setCurrentIndex(m_model->index(current.row(), current.column()), QItemSelectionModel::NoUpdate);
    }
}

// Installed on the application, so it sees the keys of other windows too; isInside limits Escape
// to this one. Delete counts only in the grid and is consumed there, while in a filter box it goes
// on editing the text.
bool Litesearch::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape && isInside(watched, this)) {
            if (m_stopRequested != 2) // a search that is being replaced ends anyway
                m_stopRequested = 1;
            // Escape is passed on, so the focused control can still react to it, for example by
            // closing a drop-down list.
            return false;
        }
        if (watched == m_grid && k->key() == Qt::Key_Delete) {
            deleteSelectedRows();
            return true;
        }
    } else if (e->type() == QEvent::MouseMove && (watched == m_yellowbox || watched == m_labels.value(0))) {
        m_yellowbox->clear();
    }
    return QWidget::eventFilter(watched, e);
}

void Litesearch::mouseMoveEvent(QMouseEvent *e)
{
    // Mouse tracking, switched on in the constructor, brings moves here without a pressed button,
    // so leaving a picture button for the background removes its hover text.
    m_yellowbox->clear();
    QWidget::mouseMoveEvent(e);
}

void Litesearch::closeEvent(QCloseEvent *e)
{
    // The search still runs on this window's grid and database: closing now would pull them
    // away under it, so the close waits and the search is asked to stop instead.
    if (m_searching) {
        qCInfo(lcQuery) << "close refused while a result is being added";
        // This also replaces a pending 2, so no new search starts after a close request. The close
        // itself is not repeated; it has to be asked for again once the search has ended.
        m_stopRequested = 1;
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void Litesearch::placeWindow()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize s = screen ? screen->size() : QSize(1024, 768);
    const double dpi = screenDpi();
    // The margins are in twips, so the screen size is converted, reduced and converted back. At 96
    // dpi, 15 twips to a pixel, a width of 1920 is 28800 twips, less 120 is 28680, or 1912 pixels.
    const int width = screenPx(twips::fromPixels(s.width(), dpi) - 120);
    const int height = screenPx(twips::fromPixels(s.height(), dpi) - 1320);
    if (sub) {
        sub->showNormal();
        sub->setGeometry(0, 0, width, height);
    }
    // Leaves room for the controls above and a margin around the grid, but never less than 600
    // twips each way. With the 1912 pixels from above and 360 twips, or 24 pixels, taken off, the
    // grid is 1888 wide.
    m_grid->resize(std::max(width - screenPx(GridLeft + 180), screenPx(600)),
        std::max(height - screenPx(GridTop + 780), screenPx(600)));
}

Litesearch *Litesearch::find(MainFrame &master)
{
    for (QMdiSubWindow *sub : master.mdiArea()->subWindowList())
        if (auto *form = qobject_cast<Litesearch *>(sub->widget()))
            return form;
    return nullptr;
}

// Keeps a single Query window per master. One that is already open is only brought forward: it is
// not loaded again, and the hooks passed in are ignored.
Litesearch *Litesearch::showIn(MainFrame &master, const Hooks &hooks)
{
    QMdiArea *mdi = master.mdiArea();
    if (Litesearch *form = find(master)) {
        auto *sub = static_cast<QMdiSubWindow *>(form->parentWidget());
        if (sub->isMinimized())
            sub->showNormal();
        mdi->setActiveSubWindow(sub);
        return form;
    }
    auto *form = new Litesearch(master);
    form->setHooks(hooks);
    QMdiSubWindow *sub = mdi->addSubWindow(form);
    // Closing deletes the frame together with the window, so find returns null afterwards and the
    // next call builds and loads a new one.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setProperty("tag", QStringLiteral("SQL2"));
    // Runs after addSubWindow because placeWindow finds the frame through parentWidget, and before
    // the title is copied because load sets it.
    form->load();
    sub->setWindowTitle(form->windowTitle());
    form->placeWindow();
    // With form as the context object the connection ends when the window is destroyed, so the
    // lambda cannot run on a deleted window.
    connect(mdi, &QMdiArea::subWindowActivated, form, [form, sub](QMdiSubWindow *w) {
        if (w == sub)
            form->m_criteriabox[0]->setFocus(Qt::OtherFocusReason);
    });
    sub->show();
    mdi->setActiveSubWindow(sub);
    form->m_criteriabox[0]->setFocus(Qt::OtherFocusReason);
    return form;
}
