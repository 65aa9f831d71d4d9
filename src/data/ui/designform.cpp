/*
 * Lets the user design the tables of a database file and carries the design out. A design moves
 * between the grid and a TableDesign: fillGrid and appendRow write it, gridDesign reads it back
 * for create and saveChanges. The members m_path, m_db, m_newDatabase and m_storedTable say what
 * is being worked on: a new file has a path but no m_db until create, and an empty m_storedTable
 * means a table not yet made. updateCommands sets the buttons from them. m_filling is on while
 * code fills the widgets, so that their signals are ignored.
 */
#include "data/ui/designform.h"

#include "common/appstate.h"
#include "common/prompter.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/log.h"
#include "data/sqldialect.h"
#include "data/ui/databasechoice.h"
#include "widgets/commandtable.h"
#include "widgets/helpkey.h"
#include "widgets/mainframe.h"
#include "widgets/windowswitcher.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A static inside a function exists from its first use, and the reference lets
// setDefaultFileChooser replace it. It starts empty, which makes choosePath use Qt's dialogs.
Designform::FileChooser &defaultChooser()
{
    static Designform::FileChooser chooser;
    return chooser;
}

// Both roles sit on the name cell. StoredRole keeps the name the field has in the database while
// the visible text is edited, so a rename can be told from a new field, whose stored name is
// empty.
constexpr int StoredRole = Qt::UserRole;
constexpr int DeclaredRole = Qt::UserRole + 1;
constexpr int DefaultTextSize = 50;

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QString withSeparator(const QString &dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

} // namespace

// The constructor takes the chooser from here, so it must be set before a window is made to have
// an effect on it.
void Designform::setDefaultFileChooser(FileChooser chooser)
{
    defaultChooser() = std::move(chooser);
}

// Builds the widgets and connects them without opening a database; m_path stays empty until a file
// is chosen, and the closing updateCommands disables what needs one.
Designform::Designform(AppState &state, MainFrame &master)
    : QWidget(master.frameWidget(), Qt::Window)
    , m_state(state)
    , m_master(master)
    , m_chooser(defaultChooser())
{
    setObjectName(QStringLiteral("Designform"));
    setWindowTitle(QStringLiteral("Database Design"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *outer = new QVBoxLayout(this);
    buildMenus();
    outer->setMenuBar(m_menuBar);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Database:"), this));
    m_databaseBox = new QLabel(this);
    m_databaseBox->setObjectName(QStringLiteral("DatabaseBox"));
    m_databaseBox->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(m_databaseBox, 1);
    QPushButton *newDb = button(QStringLiteral("New Database..."), QStringLiteral("NewDatabaseButton"), this);
    QPushButton *openDb = button(QStringLiteral("Open Database..."), QStringLiteral("OpenDatabaseButton"), this);
    top->addWidget(newDb);
    top->addWidget(openDb);
    outer->addLayout(top);

    auto *middle = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Tables:"), this));
    m_tablelist = new QListWidget(this);
    m_tablelist->setObjectName(QStringLiteral("DesignTableList"));
    m_tablelist->setAccessibleName(QStringLiteral("Tables"));
    m_tablelist->setMaximumWidth(220);
    left->addWidget(m_tablelist, 1);
    m_newTable = button(QStringLiteral("New Table"), QStringLiteral("NewTableButton"), this);
    m_deleteTable = button(QStringLiteral("Delete Table"), QStringLiteral("DeleteTableButton"), this);
    left->addWidget(m_newTable);
    left->addWidget(m_deleteTable);
    middle->addLayout(left);

    auto *right = new QGridLayout;
    right->addWidget(new QLabel(QStringLiteral("Table name:"), this), 0, 0);
    m_tableName = new QLineEdit(this);
    m_tableName->setObjectName(QStringLiteral("TableNameBox"));
    m_tableName->setAccessibleName(QStringLiteral("Table name"));
    right->addWidget(m_tableName, 0, 1);
    right->addWidget(new QLabel(QStringLiteral("Start from:"), this), 0, 2);
    m_templates = new QComboBox(this);
    m_templates->setObjectName(QStringLiteral("TemplateList"));
    m_templates->setAccessibleName(QStringLiteral("Start from"));
    // The empty template must stay first, because newTable selects it by index 0.
    m_templates->addItem(EmptyTemplateName());
    m_templates->addItems(TemplateNames());
    right->addWidget(m_templates, 0, 3);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("FieldGrid"));
    m_grid->setAccessibleName(QStringLiteral("Fields"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Field"), QStringLiteral("Type"), QStringLiteral("Size"), QStringLiteral("Required"), QStringLiteral("Indexed")});
    m_grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setMinimumSize(560, 330);
    right->addWidget(m_grid, 1, 0, 1, 4);

    auto *fieldButtons = new QHBoxLayout;
    m_addField = button(QStringLiteral("Add Field"), QStringLiteral("AddFieldButton"), this);
    m_removeField = button(QStringLiteral("Remove Field"), QStringLiteral("RemoveFieldButton"), this);
    m_addImagefile = button(QStringLiteral("Add Imagefile Field"), QStringLiteral("AddImagefileButton"), this);
    fieldButtons->addWidget(m_addField);
    fieldButtons->addWidget(m_removeField);
    fieldButtons->addWidget(m_addImagefile);
    fieldButtons->addStretch(1);
    right->addLayout(fieldButtons, 2, 0, 1, 4);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("DesignNote"));
    m_note->setWordWrap(true);
    right->addWidget(m_note, 3, 0, 1, 4);

    right->addWidget(new QLabel(QStringLiteral("Document directory:"), this), 4, 0);
    m_documents = new QLineEdit(this);
    m_documents->setObjectName(QStringLiteral("DocumentDirectoryBox"));
    m_documents->setAccessibleName(QStringLiteral("Document directory"));
    m_documents->setToolTip(QStringLiteral("Where the entry window files the scanned documents of this archive"));
    right->addWidget(m_documents, 4, 1, 1, 2);
    m_browseDocuments = button(QStringLiteral("Browse..."), QStringLiteral("DocumentDirectoryBrowse"), this);
    right->addWidget(m_browseDocuments, 4, 3);
    middle->addLayout(right, 1);
    outer->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_create = button(QStringLiteral("Create"), QStringLiteral("CreateButton"), this);
    m_save = button(QStringLiteral("Save Changes"), QStringLiteral("SaveChangesButton"), this);
    QPushButton *closeButton = button(QStringLiteral("Close"), QStringLiteral("CloseButton"), this);
    bottom->addWidget(m_create);
    bottom->addWidget(m_save);
    bottom->addWidget(closeButton);
    outer->addLayout(bottom);

    connect(newDb, &QPushButton::clicked, this, &Designform::chooseNewDatabase);
    connect(openDb, &QPushButton::clicked, this, &Designform::chooseOpenDatabase);
    connect(m_newTable, &QPushButton::clicked, this, &Designform::newTable);
    connect(m_deleteTable, &QPushButton::clicked, this, &Designform::deleteTable);
    connect(m_addField, &QPushButton::clicked, this, &Designform::addField);
    connect(m_removeField, &QPushButton::clicked, this, &Designform::removeField);
    connect(m_addImagefile, &QPushButton::clicked, this, &Designform::addImagefileField);
    connect(m_browseDocuments, &QPushButton::clicked, this, &Designform::chooseDocumentDirectory);
    connect(m_create, &QPushButton::clicked, this, &Designform::create);
    connect(m_save, &QPushButton::clicked, this, &Designform::saveChanges);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    // textActivated comes only from a choice by the user, so the setCurrentIndex calls in newTable
    // and applyTemplate do not lead back here.
    connect(m_templates, &QComboBox::textActivated, this, &Designform::applyTemplate);
    // The name is empty when the current row is cleared, and m_filling covers changes made by code
    // that are no choice of a table.
    connect(m_tablelist, &QListWidget::currentTextChanged, this, [this](const QString &name) {
        if (!m_filling && !name.isEmpty())
            showTable(name);
    });
    connect(m_grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            updateCommands();
    });
    resize(900, 560);
    updateCommands();
}

Designform::~Designform() = default;

void Designform::buildMenus()
{
    m_menuBar = new QMenuBar(this);
    auto *commands = new CommandTable(this);
    const QList<QMenu *> menus = commands->build(
        {
            {"mnuFile", "&File",
                {
                    {"mnuNewDatabase", "&New Database...", {}, [this] { chooseNewDatabase(); }},
                    {"mnuOpenDatabase", "&Open Database...", {}, [this] { chooseOpenDatabase(); }},
                    Command::separator(),
                    {"mnuClose", "&Close", {}, [this] { close(); }},
                }},
            {"mnuHelp", "&Help",
                {
                    {nullptr, "Online &Help", {}, [] { SendHelpKey(); }},
                }},
        },
        m_menuBar);
    for (QMenu *m : menus)
        m_menuBar->addMenu(m);
}

// A chooser that was set answers in place of the dialogs. An empty result means that nothing was
// chosen, and callers then change nothing.
QString Designform::choosePath(FileChoice choice, const QString &start)
{
    if (m_chooser)
        return m_chooser(choice, start);
    switch (choice) {
    case FileChoice::NewDatabase:
        // The dialog's overwrite question is turned off; startNewDatabase asks NewDatabaseRefusal
        // about the file instead.
        return QFileDialog::getSaveFileName(this, QStringLiteral("New Database"), start,
            QStringLiteral("Databases (*.db)"), nullptr, QFileDialog::DontConfirmOverwrite);
    case FileChoice::OpenDatabase:
        return QFileDialog::getOpenFileName(this, QStringLiteral("Open Database"), start,
            QStringLiteral("Databases (*.db *.sqlite *.sqlite3);;All files (*)"));
    case FileChoice::DocumentDirectory:
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Document Directory"), start);
    }
    return {};
}

// Follows the choice in the shared state, but leaves the window alone when that path is empty or
// names no existing file.
void Designform::showCurrentChoice()
{
    const QString path = m_state.database.DatabasePath;
    // A new database being designed is not given up for it.
    if (m_newDatabase || path.isEmpty() || !QFileInfo(path).isFile())
        return;
    const QString table = m_state.database.TableName;
    // m_path is absolute, so the other path is made absolute for the comparison. When the file and
    // table are already on show nothing is read again, which keeps unsaved edits in the grid.
    if (m_db && m_path == QFileInfo(path).absoluteFilePath()) {
        if (!table.isEmpty() && m_storedTable.compare(table, Qt::CaseInsensitive) != 0)
            listTables(table);
        return;
    }
    if (openDatabase(path) && !table.isEmpty())
        listTables(table);
}

void Designform::chooseNewDatabase()
{
    const QString startDir = m_path.isEmpty() ? QDir::homePath() : QFileInfo(m_path).absolutePath();
    const QString path = choosePath(FileChoice::NewDatabase, startDir + QStringLiteral("/archive.db"));
    if (!path.isEmpty())
        startNewDatabase(path);
}

void Designform::chooseOpenDatabase()
{
    const QString startDir = m_path.isEmpty() ? QDir::homePath() : QFileInfo(m_path).absolutePath();
    const QString path = choosePath(FileChoice::OpenDatabase, startDir);
    if (!path.isEmpty())
        openDatabase(path);
}

void Designform::chooseDocumentDirectory()
{
    const QString start = m_documents->text().isEmpty() ? QFileInfo(m_path).absolutePath() : m_documents->text();
    const QString dir = choosePath(FileChoice::DocumentDirectory, start);
    if (!dir.isEmpty())
        m_documents->setText(QDir::cleanPath(dir));
}

bool Designform::openDatabase(const QString &path)
{
    // Opened into a local first, so a file that cannot be opened leaves the present database and
    // its grid in place.
    std::unique_ptr<Database> db;
    try {
        db = Database::open(path);
    } catch (const DbError &e) {
        m_state.prompter->warning(e.text());
        return false;
    }
    m_db = std::move(db);
    m_path = QFileInfo(path).absoluteFilePath();
    m_newDatabase = false;
    m_documents->setText(proposedDocumentDirectory());
    listTables();
    // listTables was given no name and selects nothing. Setting the row here is what loads the
    // first table; a database without tables starts a new one.
    if (m_tablelist->count() > 0)
        m_tablelist->setCurrentRow(0); // shows the table
    else
        newTable();
    // showTable returns early when the table cannot be read, so the buttons are brought up to date
    // here as well.
    updateCommands();
    return true;
}

// Only prepares the window; the database is made by create. Returns false, with the window
// unchanged, when the file is refused.
bool Designform::startNewDatabase(const QString &path)
{
    QString file = path;
    // "notes" becomes "notes.db", while "notes.sqlite" keeps its ending.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".db");
    if (const QString why = NewDatabaseRefusal(file); !why.isEmpty()) {
        m_state.prompter->warning(why);
        return false;
    }
    // Without m_db the table list comes out empty, and create knows from m_newDatabase to make the
    // file.
    m_db.reset();
    m_path = QFileInfo(file).absoluteFilePath();
    m_newDatabase = true;
    m_documents->setText(proposedDocumentDirectory());
    listTables();
    newTable();
    return true;
}

QString Designform::proposedDocumentDirectory() const
{
    if (m_path.isEmpty())
        return {};
    // A directory remembered for this file wins; otherwise "/data/archive.db" proposes
    // "/data/documents".
    const QString remembered = RememberedDocumentDirectory(m_state, m_path);
    if (!remembered.isEmpty())
        return remembered;
    return QFileInfo(m_path).absolutePath() + QStringLiteral("/documents");
}

void Designform::listTables(const QString &select)
{
    // Clearing and filling the list would otherwise set off showTable for tables nobody chose.
    m_filling = true;
    m_tablelist->clear();
    if (m_db) {
        try {
            m_tablelist->addItems(DesignableTables(*m_db));
        } catch (const DbError &e) {
            m_state.prompter->warning(e.text());
        }
    }
    // Turned off before the selection, so that setting the row does load the table. A name that is
    // not in the list selects nothing.
    m_filling = false;
    if (select.isEmpty())
        return;
    for (int i = 0; i < m_tablelist->count(); ++i)
        if (m_tablelist->item(i)->text().compare(select, Qt::CaseInsensitive) == 0)
            m_tablelist->setCurrentRow(i);
}

void Designform::newTable()
{
    // Must come first: applyTemplate does nothing while a stored table is on show.
    m_storedTable.clear();
    m_filling = true;
    m_tablelist->clearSelection();
    m_tablelist->setCurrentRow(-1);
    m_filling = false;
    m_tableName->clear();
    m_templates->setCurrentIndex(0);
    applyTemplate(EmptyTemplateName());
}

void Designform::applyTemplate(const QString &templateName)
{
    if (!m_storedTable.isEmpty())
        return;
    const TableDesign design = TemplateDesign(templateName);
    // A name the user typed stays; one that a template gave follows the template.
    const QString typed = m_tableName->text().trimmed();
    // A name counts as given by a template if it equals the name of any template, even when the
    // user typed it.
    bool fromTemplate = typed.isEmpty();
    for (const QString &t : TemplateNames())
        fromTemplate = fromTemplate || typed == TemplateDesign(t).name;
    if (fromTemplate)
        m_tableName->setText(design.name);
    const int index = m_templates->findText(templateName);
    if (index >= 0 && m_templates->currentIndex() != index)
        m_templates->setCurrentIndex(index);
    fillGrid(design);
}

void Designform::showTable(const QString &tableName)
{
    if (!m_db)
        return;
    TableDesign design;
    try {
        // Read in full before any member changes, so a failure leaves the table on show as it was.
        design = ReadTableDesign(*m_db, tableName);
    } catch (const DbError &e) {
        m_state.prompter->warning(e.text());
        return;
    }
    m_storedTable = design.name;
    m_tableName->setText(design.name);
    fillGrid(design);
}

void Designform::fillGrid(const TableDesign &design)
{
    // While a row is being built some of its cells are missing. Without m_filling a change signal
    // in between would reach updateCommands, and gridDesign would meet null cells.
    m_filling = true;
    m_grid->setRowCount(0);
    for (const DesignField &f : design.fields)
        appendRow(f, m_grid->rowCount());
    m_filling = false;
    updateCommands();
}

// Inserts a row at the given place, from 0 to the row count, and pushes later rows down. Callers
// keep m_filling on around it, because the row is incomplete until the last cell is set.
void Designform::appendRow(const DesignField &field, int row)
{
    const bool imagefile = field.isImagefile();
    m_grid->insertRow(row);
    auto *name = new QTableWidgetItem(field.name);
    name->setData(StoredRole, field.stored);
    name->setData(DeclaredRole, field.declaredType);
    // Other code here finds Imagefile by its name, so the name cannot be edited.
    if (imagefile)
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    m_grid->setItem(row, NameColumn, name);

    auto *type = new QComboBox(m_grid);
    type->setObjectName(QStringLiteral("FieldType"));
    type->setAccessibleName(QStringLiteral("Type"));
    for (int t : DesignFieldTypes())
        type->addItem(FieldTypeName(t), t);
    // A stored table may hold a type that is not on offer. Adding it keeps findData from returning
    // -1 and the field from losing its type.
    if (type->findData(field.type) < 0)
        type->addItem(FieldTypeName(field.type), field.type);
    type->setCurrentIndex(type->findData(field.type));
    // A stored field keeps its kind: its values were typed for it.
    type->setEnabled(field.stored.isEmpty() && !imagefile);
    m_grid->setCellWidget(row, TypeColumn, type);

    auto *size = new QTableWidgetItem(field.type == FieldType::Text ? QString::number(field.size) : QString());
    if (field.type != FieldType::Text || imagefile)
        size->setFlags(size->flags() & ~Qt::ItemIsEditable);
    m_grid->setItem(row, SizeColumn, size);
    // The row is looked up by its widget each time, since rows move when others are inserted or
    // removed: row 4 becomes 3 once row 1 is gone. Connected after the index is set, so a stored
    // size of 80 is not replaced by 50 while the row is built.
    connect(type, &QComboBox::currentIndexChanged, this, [this, type] {
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (m_grid->cellWidget(r, TypeColumn) != type)
                continue;
            QTableWidgetItem *s = m_grid->item(r, SizeColumn);
            const bool text = type->currentData().toInt() == FieldType::Text;
            s->setText(text ? QString::number(DefaultTextSize) : QString());
            s->setFlags(text ? s->flags() | Qt::ItemIsEditable : s->flags() & ~Qt::ItemIsEditable);
        }
    });

    for (int column : {RequiredColumn, IndexedColumn}) {
        auto *check = new QTableWidgetItem;
        check->setFlags((check->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        const bool on = column == RequiredColumn ? field.required : field.indexed;
        check->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, column, check);
    }
}

QComboBox *Designform::typeBox(int row) const
{
    return qobject_cast<QComboBox *>(m_grid->cellWidget(row, TypeColumn));
}

// Reads the grid as it stands. problem may be null; otherwise it must come in empty, and it takes
// the first size that is no number while reading goes on to the last row.
TableDesign Designform::gridDesign(QString *problem) const
{
    TableDesign d;
    d.name = m_tableName->text();
    d.stored = m_storedTable;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        DesignField f;
        const QTableWidgetItem *name = m_grid->item(r, NameColumn);
        f.name = name->text();
        f.stored = name->data(StoredRole).toString();
        f.declaredType = name->data(DeclaredRole).toString();
        f.type = typeBox(r)->currentData().toInt();
        if (f.type == FieldType::Text) {
            bool ok = false;
            // toInt gives 0 for text such as "abc", so the size must not be used when a problem is
            // reported.
            f.size = m_grid->item(r, SizeColumn)->text().trimmed().toInt(&ok);
            if (!ok && problem && problem->isEmpty())
                *problem = QStringLiteral("The size of the Text field \"%1\" must be a number from 1 to %2.")
                               .arg(f.name)
                               .arg(MaxTextSize);
        }
        f.required = m_grid->item(r, RequiredColumn)->checkState() == Qt::Checked;
        f.indexed = m_grid->item(r, IndexedColumn)->checkState() == Qt::Checked;
        d.fields << f;
    }
    return d;
}

void Designform::addField()
{
    if (m_path.isEmpty())
        return;
    // With six rows and Imagefile last, row goes from 6 to 5 and Imagefile moves down to 6.
    int row = m_grid->rowCount();
    // New fields go before Imagefile when it closes the table, so the path stays last.
    if (row > 0 && IsImagefileName(m_grid->item(row - 1, NameColumn)->text()))
        --row;
    DesignField f;
    f.size = DefaultTextSize;
    m_filling = true;
    appendRow(f, row);
    m_filling = false;
    m_grid->setCurrentCell(row, NameColumn);
    m_grid->editItem(m_grid->item(row, NameColumn));
    updateCommands();
}

void Designform::addImagefileField()
{
    // AddImagefileField works on a design, not on the grid, so the grid is read, the field
    // appended to that copy, and its last field shown as a new row.
    TableDesign d = gridDesign();
    if (d.indexOf(ImagefileFieldName()) >= 0)
        return;
    AddImagefileField(d);
    m_filling = true;
    appendRow(d.fields.last(), m_grid->rowCount());
    m_filling = false;
    updateCommands();
}

void Designform::removeField()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const QTableWidgetItem *name = m_grid->item(row, NameColumn);
    // Both names are checked, so the field is held whether the visible or the stored name says
    // Imagefile.
    if (IsImagefileName(name->text()) || IsImagefileName(name->data(StoredRole).toString())) {
        m_state.prompter->warning(QStringLiteral(
            "The field Imagefile holds the path of each record's image file; it cannot be removed or renamed."));
        return;
    }
    // A field that was never stored has no values to lose and goes without a question. Only the
    // grid changes here; the database follows in saveChanges.
    const QString stored = name->data(StoredRole).toString();
    if (!stored.isEmpty()
        && m_state.prompter->question(QStringLiteral("Remove the field \"%1\"? Its values in every record of the table "
                                                     "are lost when the change is saved.")
                                          .arg(stored),
               PromptButtons::YesNo)
            != PromptAnswer::Yes)
        return;
    m_grid->removeRow(row);
    updateCommands();
}

void Designform::deleteTable()
{
    if (!m_db || m_storedTable.isEmpty())
        return;
    const QString table = m_storedTable;
    qint64 records = 0;
    try {
        // A table name cannot be bound as a value, so it is quoted and placed into the statement.
        records = m_db->queryNative(QStringLiteral("SELECT count(*) FROM %1").arg(QuoteIdentifier(table)))
                      .value(0)
                      .value(0)
                      .toLongLong();
    } catch (const DbError &e) {
        qCWarning(lcData) << "counting the records of" << table << "failed:" << e.text();
    }
    if (m_state.prompter->question(QStringLiteral("Delete the table \"%1\" and its %2 records? This cannot be undone.")
                                       .arg(table)
                                       .arg(records),
            PromptButtons::YesNo)
        != PromptAnswer::Yes)
        return;
    // Nothing in the window or the shared state changes unless the drop succeeds.
    try {
        DropDesignedTable(*m_db, table);
    } catch (const DbError &e) {
        m_state.prompter->warning(e.text());
        return;
    }
    // The chosen table is gone: nothing chosen now, and its windows close.
    if (m_state.database.DatabasePath == m_path && m_state.database.TableName.compare(table, Qt::CaseInsensitive) == 0) {
        // Cleared first, because ApplyDatabaseChoice writes TableName to the settings.
        m_state.database.TableName.clear();
        ApplyDatabaseChoice(m_state, m_master);
    }
    listTables();
    newTable();
}

bool Designform::makeDocumentDirectory(const QString &dir)
{
    if (QDir().mkpath(dir))
        return true;
    m_state.prompter->warning(
        QStringLiteral("The document directory \"%1\" cannot be made; choose another one in the entry window.").arg(dir));
    return false;
}

// Makes the table, and the database file too when it is new, then makes it the program's choice
// and opens the entry window. Returns false before anything is chosen if the design is refused or
// the database reports an error.
bool Designform::create()
{
    if (m_path.isEmpty()) {
        m_state.prompter->warning(QStringLiteral("Choose a new database file or open a database first."));
        return false;
    }
    QString problem;
    const TableDesign design = gridDesign(&problem);
    if (problem.isEmpty())
        problem = DesignRefusal(design, m_db ? m_db->tableNames() : QStringList());
    if (!problem.isEmpty()) {
        m_state.prompter->warning(problem);
        return false;
    }
    try {
        if (m_newDatabase) {
            // An exception leaves m_newDatabase on, so Create can be tried again.
            m_db = CreateDesignedDatabase(m_path, design);
            m_newDatabase = false;
        } else {
            CreateDesignedTable(*m_db, design);
        }
    } catch (const DbError &e) {
        m_state.prompter->warning(e.text());
        return false;
    }
    qCInfo(lcData) << "made table" << design.name << "in" << m_path;

    // Chosen as the Database Selection window's OK chooses.
    m_state.database.DatabasePath = m_path;
    m_state.database.DatabaseDirectory = withSeparator(QFileInfo(m_path).absolutePath());
    m_state.database.TableName = design.name;
    ApplyDatabaseChoice(m_state, m_master);
    // The new archive answers the first start's question; the notice has nothing left to ask.
    m_state.program.NoDatabaseNotice = false;
    // Comes after ApplyDatabaseChoice, which switches the document directory itself and may
    // replace this one. If the box is blank or the directory cannot be made, the one left by that
    // switch stays.
    const QString documents = QDir::cleanPath(m_documents->text().trimmed());
    if (!m_documents->text().trimmed().isEmpty() && makeDocumentDirectory(documents)) {
        WriteSetting(m_state, QStringLiteral("EditSetup"), QStringLiteral("DestFile"), documents);
        RememberDocumentDirectory(m_state, m_path, documents);
        m_state.indexing.DocumentDirectory = documents;
    }
    listTables(design.name);
    // The window deletes itself once closed, but only after control returns to the event loop, so
    // m_master can still be used.
    close();
    m_master.switcher().show(MainTarget::DataEdit);
    return true;
}

bool Designform::saveChanges()
{
    if (!m_db || m_storedTable.isEmpty())
        return false;
    QString problem;
    const TableDesign design = gridDesign(&problem);
    if (!problem.isEmpty()) {
        m_state.prompter->warning(problem);
        return false;
    }
    try {
        // An unchanged design is left before ChangeDesignedTable, so the open entry and query
        // windows are not closed for nothing.
        if (PlanDesignChange(*m_db, m_storedTable, design).nothing) {
            m_state.prompter->information(QStringLiteral("The table \"%1\" is as it was; nothing was changed.").arg(m_storedTable));
            return true;
        }
        ChangeDesignedTable(*m_db, m_storedTable, design);
    } catch (const DbError &e) {
        m_state.prompter->warning(e.text());
        return false;
    }
    // The entry and query windows of a changed table are built afresh.
    if (m_state.database.DatabasePath == m_path
        && m_state.database.TableName.compare(m_storedTable, Qt::CaseInsensitive) == 0) {
        // The table may have been renamed, and the settings must name it as it is now.
        m_state.database.TableName = design.name;
        ApplyDatabaseChoice(m_state, m_master);
    }
    listTables(design.name);
    // Reading the table back gives added and renamed fields their stored names, so the next save
    // compares with the table as it is now.
    showTable(design.name);
    return true;
}

// Works out the buttons and texts afresh from the members and the grid, so it can be called after
// any change. Rows must be complete, since it calls gridDesign.
void Designform::updateCommands()
{
    const bool hasDatabase = !m_path.isEmpty();
    const bool designingNew = m_storedTable.isEmpty();
    m_databaseBox->setText(hasDatabase
            ? QDir::toNativeSeparators(m_path) + (m_newDatabase ? QStringLiteral("   (new: made by Create)") : QString())
            : QStringLiteral("none: make a new database or open one"));
    // A new file takes its first table through Create; until then there is no database to add
    // another to.
    m_newTable->setEnabled(hasDatabase && !m_newDatabase);
    m_deleteTable->setEnabled(!designingNew);
    m_templates->setEnabled(hasDatabase && designingNew);
    m_tableName->setEnabled(hasDatabase);
    m_addField->setEnabled(hasDatabase);
    m_removeField->setEnabled(hasDatabase && m_grid->rowCount() > 0);
    m_create->setVisible(designingNew);
    m_create->setEnabled(hasDatabase);
    m_save->setVisible(!designingNew);
    // Only create stores the document directory, so the box is open just for a table not yet made.
    m_documents->setEnabled(hasDatabase && designingNew);
    m_browseDocuments->setEnabled(hasDatabase && designingNew);

    // No problem pointer is passed, so a half-typed size brings no message here.
    const TableDesign d = gridDesign();
    const bool hasImagefile = d.indexOf(ImagefileFieldName()) >= 0;
    m_addImagefile->setVisible(hasDatabase && !hasImagefile);
    QString note;
    if (hasDatabase && !hasImagefile)
        note = QStringLiteral("This table has no Imagefile field, which holds the path of each record's image file; "
                              "the entry window needs it. Add it and save the change.");
    else if (hasDatabase)
        note = QStringLiteral("%1 of %2 fields besides Imagefile. Indexed fields are found fast by STARTS WITH searches.")
                   .arg(d.userFieldCount())
                   .arg(MaxUserFields);
    m_note->setText(note);
}
