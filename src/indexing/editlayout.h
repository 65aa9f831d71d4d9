#pragma once

#include <QList>
#include <QString>
#include <QVector>

// Geometry of the record entry window in twips. The window sizes itself to the number of
// fields, so these numbers are worked out here once and the widgets only convert them.
namespace editlayout {

constexpr int MaxEntries = 30;
constexpr int RepeatCount = 16;         // entries whose values Update Record remembers
constexpr int ScrollBarFieldCount = 16; // from this many fields on, the entries scroll

constexpr int EntryLeft = 1440;
constexpr int EntryHeight = 288;
constexpr int LabelLeft = 60;
constexpr int LabelWidth = 1260;
constexpr int RowPitch = 300;
constexpr int AreaHeight = 12000; // Picture1: room for all 30 rows
constexpr int ViewportTop = 1650; // Picture2
constexpr int ScrolledViewportHeight = 4935;
constexpr int ScrolledWindowHeight = 6975;
constexpr int ScrollMax = 12;
constexpr int ScrollLargeStep = 11;
constexpr int ScrollStepTwips = 375;
constexpr int MinAreaWidth = 4500;

constexpr int MemoWidth = 4000;
constexpr int OtherWidth = 900;
// Dates are shown in ISO form with an optional time, which needs more room than a number.
constexpr int DateWidth = 1900;

inline int entryTop(int i) { return 90 + RowPitch * i; }
inline int labelTop(int i) { return 120 + RowPitch * i; }
// Top of the entry area (Picture1) for scroll bar value v: 0 down to -4500.
inline int scrolledAreaTop(int v) { return -ScrollStepTwips * v; }
// The scroll bar value nearest to `current` at which entry i lies wholly inside a viewport that
// high.
int scrollValueShowing(int i, int current, int viewportHeight);

} // namespace editlayout

// One table field as the entry window sees it: name, type code and text size.
struct EntryField {
    QString name;
    int type = 0;
    int size = 0;
};

// Width of an entry and how many characters it takes (0 = no limit).
struct EntryWidth {
    int width = 0;
    int maxLength = 0;
};
EntryWidth entryWidthFor(int typeCode, int size);

struct EditLayout {
    int entryFieldCount = 0;
    int imagefileIndex = -1;     // entry whose field is named Imagefile in any case; -1 if none
    QVector<EntryWidth> entries; // one per shown entry
    int areaWidth = 0;           // Picture1 and Picture2
    int windowWidth = 0;
    int windowHeight = 0;
    int viewportHeight = 0;
    bool scrollBarVisible = false;
    int scrollBarLeft = 0;
    int scrollBarTop = 0;
    int scrollBarHeight = 0;
};

// The layout of the entry window for a table's fields in table order; fields past the thirtieth
// get no entry.
EditLayout computeEditLayout(const QList<EntryField> &fields);

// Left of the window so that it sits at the top right of an area that wide, 60 twips in.
int editWindowLeft(int areaWidth, int windowWidth);
