#pragma once

#include <QString>

// What the document directory window changes in the window it was opened from: the directory
// box it starts from and writes back to, and the captions that follow the chosen format. The
// window knows nothing else of the one it serves.
class DocumentDirectoryTarget {
public:
    // The directory box as shown: the document directory without its trailing separator.
    virtual QString documentDirectoryText() const = 0;
    virtual void setDocumentDirectoryText(const QString &text) = 0;
    // The format chosen with OK: the commit buttons and the file name caption follow it.
    virtual void formatChosen(const QString &format) = 0;

protected:
    ~DocumentDirectoryTarget() = default;
};
