#pragma once

#include <QObject>
#include <functional>
#include <map>

// The destinations of the function keys that every main window repeats: F9 database selection,
// F11 data edit, F8 query, F12 imaging. Each window registers how it is shown; keys and
// buttons whose window is not registered do nothing and their menu entries stay disabled.
enum class MainTarget {
    DatabaseSelection, // F9
    DataEdit,          // F11
    Query,             // F8
    DefaultImage,      // the default image window, without loading a file
    ImagingFromMaster, // F12 of the master window: default image window, Open window, load
    DatabaseDesign,    // the design window on the chosen database and table
    NewArchive,        // the design window, asking for a new database file
};

class WindowSwitcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void setShower(MainTarget target, std::function<void()> show);
    bool has(MainTarget target) const { return m_showers.count(target) != 0; }
    // Returns false when nothing is registered for the target.
    bool show(MainTarget target);

signals:
    void registrationsChanged();

private:
    std::map<MainTarget, std::function<void()>> m_showers;
};
