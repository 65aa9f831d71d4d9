#pragma once

#include <QByteArray>
#include <QString>

// The first bytes of a file, read through the database engine's own file layer.
//
// On Linux, closing any descriptor of a file drops every POSIX lock this process holds on it,
// the engine's included. A database that another connection of this process has open would then
// look unused to other programs, and the next one to close it would fold and remove the journal
// that this process goes on writing into. The engine's file layer knows the files its
// connections hold and keeps a descriptor open until their locks go, so whatever looks into a
// file that may be one of those databases (the check before opening a database, the Access
// signature test) reads it through here and never through a descriptor of its own.
struct FileHead {
    bool ok = false;
    QByteArray bytes; // at most the bytes asked for; fewer when the file is shorter
    qint64 size = 0;  // the whole file's size
    QString error;    // why it could not be read (the system's words), when !ok
};

FileHead ReadFileHead(const QString &path, int maxBytes);
