#pragma once

#include <QWidget>

#include <functional>

struct AppState;
class QComboBox;
class QLineEdit;

// The preferences of the settings file, read afresh when the window opens and written on OK.
// A top-level window beside the master, shown modeless.
class SetupForm : public QWidget {
    Q_OBJECT
public:
    // `reload` reads the whole settings file into the state again (with the screen's size).
    SetupForm(AppState &state, std::function<void()> reload, QWidget *parent = nullptr);

    QLineEdit *entry(int index) const;
    QComboBox *startupList() const { return m_startup; }

public slots:
    void ok();

private:
    void fill();

    AppState &m_state;
    std::function<void()> m_reload;
    QLineEdit *m_entries[11] = {};
    QComboBox *m_startup = nullptr;
};
