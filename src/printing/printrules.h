#pragma once

#include <QLocale>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The rules of the print window that need no window: units, the starting scale, the page lists,
// the paper bins and the number check of the offset boxes.
namespace printrules {

// Offsets are typed in inches where the system measures in inches, in centimetres elsewhere.
// A centimetre counts 576 twips here, not 567: offsets typed before keep printing where they did.
int offsetUnitTwips(QLocale::MeasurementSystem system);
QString offsetFrameCaption(QLocale::MeasurementSystem system);

// The Scale (%) text the window starts with. fitMode and viewWidthPixels come from the view;
// printScale above 0 (the settings file's PrintScale) wins over everything.
QString startingScaleText(double resolutionX, int fitMode, double viewWidthPixels, int imageWidth,
    int currentMagnification, double printScale);

// A number as the offset boxes and the scale list show it: plain decimal, no exponent.
QString plainNumber(double value);

// The entries of the scale list: one per magnification slot, empty for an empty slot.
QStringList scaleEntries(const std::array<std::optional<double>, 10> &magnifications);

// The page boxes for a file of pageCount pages shown at currentPage (0-based).
struct PageLists {
    QStringList entries; // the same list for From and To
    int fromIndex = 0;   // preselected positions
    int toIndex = 0;
    bool frameVisible = false;
    int windowHeightTwips = 0;
};
constexpr int MaxListedPages = 99;
constexpr int SinglePageHeightTwips = 4665;
constexpr int MultiPageHeightTwips = 5460;
PageLists pageLists(int pageCount, int currentPage, bool printAllOption);

// The 0-based pages a job prints from the texts of the page boxes; first > last prints nothing.
struct PageRange {
    int first = 0;
    int last = 0;
    bool isEmpty() const { return first > last; }
    int count() const { return isEmpty() ? 0 : last - first + 1; }
};
PageRange pageRange(const QString &fromText, const QString &toText, int pageCount);

// The paper bins of the list, in order; position k stands for the printer's bin code k + 1.
const QStringList &binNames();
// The value of the CUPS InputSlot option for a list position; empty for no choice.
QString cupsInputSlot(int binIndex);

// True when an offset box may be left with this text: blank or a number.
bool isAcceptableNumber(const QString &text);

// The question asked before a job whose scale carries a page off the paper. pageNumber counts
// from 1, 0 for a file of one page; pagesOff is how many of the job's pages run off; reach and
// printable are in twips, shown in inches or centimetres as the offsets are typed.
QString paperOverrunText(int pageNumber, int pagesOff, const QString &scaleText, QSizeF reach, QSizeF printable,
    bool inches);

} // namespace printrules
