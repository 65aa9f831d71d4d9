#pragma once

#include "common/serialnumber.h"

#include <QString>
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
