#pragma once

#include <QMainWindow>

struct AppState;
class QMdiArea;

// The master window: a multiple-document frame that holds the main windows.
class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(AppState &state, QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdi; }
    void setMasterCaption();

private:
    AppState &m_state;
    QMdiArea *m_mdi = nullptr;
};
