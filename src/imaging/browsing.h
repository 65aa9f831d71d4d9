#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Rules of moving between files and pages without the Open window's dialog: the listing walk of
// the next and prior file commands, the serial walk back of the prior file command, and the
// page choices of the image window. Nothing here needs a window.

namespace browsing {

// Warnings of the listing walk.
QString noInitialFileText();   // "No initial file selected."
QString beginningOfFileText(); // "Beginning of File."
QString endOfFileText();       // "End of File."

// One step through the directory listing from the selected entry (-1 when none is selected).
struct ListingStep {
    enum Outcome { Select,
        BeginningOfFile,
        EndOfFile } outcome = EndOfFile;
    int index = -1; // the entry to select, for Select
};
ListingStep stepThroughListing(int selectedIndex, int entryCount, bool forward);

// A shown file's place in the listing: its directory (no trailing separator except for the
// root) and its name upper-cased, so that the listing is searched without regard to case.
// Nothing for a blank path.
struct ListingPlace {
    QString directory;
    QString upperName;
};
std::optional<ListingPlace> placeInListing(const QString &path);

// The first entry whose upper-cased name is upperName; -1 when none is (the file's type may be
// outside the listing's pattern).
int entryMatching(const QStringList &entries, const QString &upperName);

// The file in front of lastImageFile by serial number: DOC0012.TIF gives DOC0011.TIF, and a
// letter after the number stays (DOC0012A.TIF gives DOC0011A.TIF). Nothing when the name holds
// no serial to step back from (NOTES.TIF, DOC0000.TIF) or is too short to have an extension.
std::optional<QString> priorSerialFile(const QString &lastImageFile);

// Select Page: files of more than this many pages ask for a number instead of listing pages.
constexpr int PageListLimit = 24;
bool asksForPageNumber(int pageCount);
// "Enter page number 1 to " and the count written with a leading blank.
QString pageNumberPrompt(int pageCount);
// The 0-based page of a typed answer; nothing for a non-numeric answer or Cancel. A number out
// of the file's range is returned as it is: the view refuses it and the page stays.
std::optional<int> pageOfAnswer(const std::optional<QString> &answer);
// "(none)", then "Page 1" to "Page n".
QStringList pageListEntries(int pageCount);
// The 0-based page of a page-list entry; nothing for entry 0, "(none)".
std::optional<int> pageOfListEntry(int entry);

} // namespace browsing
