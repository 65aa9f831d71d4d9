#pragma once

#include "data/tabledesign.h"

#include <QWidget>
#include <functional>
#include <memory>

struct AppState;
class Database;
class MainFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QTableWidget;

// The window where users make their own archive: a new database file or an open one, its
// tables, and the fields of a new or a stored table. A new table is made from the grid (or a
// template), chosen as the program's table and opened in the entry window; a stored table is
// changed keeping its records.
class Designform : public QWidget {
    Q_OBJECT
public:
    enum class FileChoice { NewDatabase,
        OpenDatabase,
        DocumentDirectory };
    // Asks the user for a path; empty when the user cancels. Tests give one without a dialog.
    using FileChooser = std::function<QString(FileChoice choice, const QString &start)>;
    // The chooser of every window made afterwards; the file dialogs when none is set.
    static void setDefaultFileChooser(FileChooser chooser);

    // Grid columns.
    enum Column { NameColumn,
        TypeColumn,
        SizeColumn,
        RequiredColumn,
        IndexedColumn };

    Designform(AppState &state, MainFrame &master);
    ~Designform() override;

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    // The database the window works on (a new one exists only after Create); empty for none.
    QString databasePath() const { return m_path; }
    bool isNewDatabase() const { return m_newDatabase; }
    QListWidget *tableList() const { return m_tablelist; }
    QTableWidget *fieldGrid() const { return m_grid; }
    QLineEdit *tableNameBox() const { return m_tableName; }
    QComboBox *templateList() const { return m_templates; }
    QLineEdit *documentDirectoryBox() const { return m_documents; }
    // The design the grid holds now (what Create or Save Changes would make).
    TableDesign gridDesign(QString *problem = nullptr) const;
    // The type chooser of a grid row.
    QComboBox *typeBox(int row) const;

public slots:
    // Shows the database and table of the shared state, when there are any.
    void showCurrentChoice();
    // Opens a database and lists its tables; false (with a message) when it cannot be read.
    bool openDatabase(const QString &path);
    // Starts a new database file at path; it is written by Create. False with a message when
    // no database can be made there.
    bool startNewDatabase(const QString &path);
    void chooseNewDatabase();
    void chooseOpenDatabase();
    void chooseDocumentDirectory();
    void newTable();
    void applyTemplate(const QString &templateName);
    void showTable(const QString &tableName);
    void addField();
    void addImagefileField();
    void removeField();
    void deleteTable();
    // Create for a new table, Save Changes for a stored one; false when refused or failed.
    bool create();
    bool saveChanges();

private:
    void buildMenus();
    void fillGrid(const TableDesign &design);
    void appendRow(const DesignField &field, int row);
    void updateCommands();
    void listTables(const QString &select = QString());
    QString proposedDocumentDirectory() const;
    bool makeDocumentDirectory(const QString &dir);
    QString choosePath(FileChoice choice, const QString &start);

    AppState &m_state;
    MainFrame &m_master;
    FileChooser m_chooser;
    std::unique_ptr<Database> m_db;
    QString m_path;
    bool m_newDatabase = false;
    QString m_storedTable; // the table shown, empty while a new one is designed
    QMenuBar *m_menuBar = nullptr;
    QLabel *m_databaseBox = nullptr;
    QListWidget *m_tablelist = nullptr;
    QLineEdit *m_tableName = nullptr;
    QComboBox *m_templates = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_note = nullptr;
    QLineEdit *m_documents = nullptr;
    QPushButton *m_newTable = nullptr;
    QPushButton *m_deleteTable = nullptr;
    QPushButton *m_addField = nullptr;
    QPushButton *m_removeField = nullptr;
    QPushButton *m_addImagefile = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_browseDocuments = nullptr;
    bool m_filling = false;
};
