#pragma once

#include "common/serialnumber.h"

#include <QString>
#include <QStringList>
#include <optional>

class Prompter;

// Serial numbers at the end of committed file names. NextSerialFileName lives in
// common/serialnumber.h, where the image windows reach it too.

// The outcome of stepping the serial number of an image file path.
struct IncrementResult {
    enum class Status {
        Incremented, // path holds the new path
        NoSerial,    // nothing in front of the extension is a number: path is the path unchanged
        SerialFull,  // the serial was all nines and has no room to carry: path is empty
        Failed,      // the path is too short to hold a name and an extension: path is empty
    };
    Status status = Status::Failed;
    // The text for the image file entry; empty means the entry stays as it is.
    QString path;
};

// Adds one to the serial number in front of a path's four-character extension (".TIF"): the
// longest run of at most 8 digits there, keeping its width and leading zeros. Tells the user
// through the prompter when the name holds no serial or the serial is all nines, and beeps when
// the path is too short; in those cases the entry is left alone (see IncrementResult).
IncrementResult IncrementFileName(const QString &path, Prompter &prompter);

// The Incr button of the file name box: the next name, or nothing when the box holds only blanks
// (silently) or the name has no serial to step (after a beep).
std::optional<QString> IncrementFileNameBox(const QString &boxText, Prompter &prompter);

// The names of the files in a directory up to their first period ("INV00003.tif" gives
// INV00003), hidden files left out: the names that a new file name must not repeat.
QStringList DocumentFileNames(const QString &directory);

// The name proposed for an empty file name box: the name after the highest of a series of
// serial names already taken (INV00003 gives INV00004), and free. The series is the one that
// starts with the table's first three letters, upper-cased, or when there is none the series
// with the most names; when no name is a serial one, those three letters and 00001 (INV00001
// for a table Invoices). Names are compared without regard to case.
QString ProposedFileName(const QStringList &takenNames, const QString &tableName);

// The name after a commit under `committed`: the next free name of its series (the serial
// stepped as Incr steps it, past every name taken), or the proposal for an empty box when the
// name has no serial to step.
QString FileNameAfterCommit(const QString &committed, const QStringList &takenNames, const QString &tableName);
