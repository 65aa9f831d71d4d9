#pragma once

#include <QString>

// The database files this process has open through the database engine, known by device and
// inode, so that any name of one is recognised.
//
// On Linux, closing any descriptor of a file drops every POSIX lock the process holds on it,
// the engine's included: another program would then take the database for unused and fold
// and remove the journal that this process goes on writing into, and the records stored after
// that are lost with the next crash. Code that opens files the user names for another purpose
// (an image window shown a database file) asks here first and leaves such a file unopened.
class DatabaseFileHold {
public:
    // Registers the file while the object lives; a name that does not exist registers nothing.
    explicit DatabaseFileHold(const QString &path);
    ~DatabaseFileHold();
    DatabaseFileHold(const DatabaseFileHold &) = delete;
    DatabaseFileHold &operator=(const DatabaseFileHold &) = delete;

private:
    bool m_held = false;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};

// True when the path names a file that a connection of this process has open.
bool IsOpenDatabaseFile(const QString &path);
