#pragma once

#include "widgets/mainframe.h"
#include "query/querysql.h"

#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>

struct AppState;
class Database;
class PictureButton;
class QueryResultModel;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class CommandTable;
class QMenu;
class QRadioButton;
class QTableView;

// The Query window: up to three criteria, the fields to show, and the result grid whose rows
// lead to their images. The images themselves are shown by whoever provides the hooks, since
// the image windows belong to another subsystem.
class Litesearch : public QWidget, public ChildMenuProvider {
    Q_OBJECT
public:
    struct Hooks {
        // Shows the image of a result row: the row's stored Imagefile text and the text of the
        // cell the user is on, which becomes the image window's caption.
        std::function<void(const QString &storedPath, const QString &cellText)> showImage;
    };

    explicit Litesearch(MainFrame &master, QWidget *parent = nullptr);
    ~Litesearch() override;

    // The open Query window of the master, or null.
    static Litesearch *find(MainFrame &master);
    // Shows the window inside the master, creating and loading it on first use.
    static Litesearch *showIn(MainFrame &master, const Hooks &hooks = {});
    void setHooks(const Hooks &hooks) { m_hooks = hooks; }

    QList<QMenu *> childMenus() const override { return m_menus; }
    QAction *menuAction(const QString &caption) const;

    QComboBox *fieldbox(int i) const { return m_fieldbox.value(i); }
    QComboBox *operatorbox(int i) const { return m_operatorbox.value(i); }
    QLineEdit *criteriabox(int i) const { return m_criteriabox.value(i); }
    QRadioButton *andor(int i) const { return m_andor.value(i); }
    QListWidget *selectbox() const { return m_selectbox; }
    QTableView *thegrid() const { return m_grid; }
    QueryResultModel *result() const { return m_model; }
    PictureButton *thebutton(int i) const { return m_buttons.value(i); }
    QLabel *yellowbox() const { return m_yellowbox; }
    bool searching() const { return m_searching; }

    // Grid rows as the stepping rules count them: 0 the header, 1..N the records, N + 1 the
    // empty last row.
    int currentRow() const;
    int currentColumn() const;
    int gridRowCount() const;
    void setCurrentCell(int row, int column);

public slots:
    void search();
    void showRecordImage();
    void showPriorQueryImage();
    void showNextQueryImage();
    void clearFilters();
    void saveSetting();
    void showSqlStatement();
    void deleteSelectedRows();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void buildControls();
    void buildMenus();
    void load();
    void placeWindow();
    void applyDefaults();
    QuerySearch currentSearch() const;

    MainFrame &m_master;
    AppState &m_state;
    Hooks m_hooks;
    std::unique_ptr<Database> m_db;
    QueryFieldInfo m_fieldInfo;
    int m_stopRequested = 0;
    bool m_searching = false;

    QVector<QComboBox *> m_fieldbox;
    QVector<QComboBox *> m_operatorbox;
    QVector<QLineEdit *> m_criteriabox;
    QVector<QRadioButton *> m_andor;
    QVector<QLabel *> m_labels;
    QWidget *m_picture1 = nullptr;
    QListWidget *m_selectbox = nullptr;
    QTableView *m_grid = nullptr;
    QueryResultModel *m_model = nullptr;
    QVector<PictureButton *> m_buttons;
    QLabel *m_yellowbox = nullptr;
    QList<QMenu *> m_menus;
    CommandTable *m_commands = nullptr;
};
