/*
 * Works out the entry window's geometry from a table's fields. computeEditLayout() takes each
 * width from entryWidthFor(), lets the widest entry set the area width, and picks a growing or a
 * scrolling window by the field count. The remaining functions place the window and bring an entry
 * into view.
 */
#include "indexing/editlayout.h"

#include "data/fielddef.h"

#include <algorithm>

EntryWidth entryWidthFor(int typeCode, int size)
{
    if (typeCode == FieldType::Memo)
        return {editlayout::MemoWidth, 0};
    // Ten characters give 1300 twips and 36 give 3900; longer fields stop at 4000. A negative size
    // becomes 0, no limit.
    if (typeCode == FieldType::Text)
        return {size > 36 ? 4000 : size * 100 + 300, std::max(size, 0)};
    if (typeCode == FieldType::Date)
        return {editlayout::DateWidth, 0};
    return {editlayout::OtherWidth, 0};
}

EditLayout computeEditLayout(const QList<EntryField> &fields)
{
    using namespace editlayout;
    EditLayout l;
    l.entryFieldCount = std::min<int>(int(fields.size()), MaxEntries);
    int rightEdge = 0;
    for (int i = 0; i < l.entryFieldCount; ++i) {
        const EntryField &f = fields.at(i);
        if (l.imagefileIndex < 0 && f.name.toUpper() == QLatin1String("IMAGEFILE"))
            l.imagefileIndex = i;
        const EntryWidth w = entryWidthFor(f.type, f.size);
        l.entries.append(w);
        rightEdge = std::max(rightEdge, EntryLeft + w.width);
    }
    l.areaWidth = std::max(rightEdge + 120, MinAreaWidth);
    if (l.entryFieldCount < ScrollBarFieldCount) {
        l.windowHeight = 330 * l.entryFieldCount + 2100;
        l.viewportHeight = l.windowHeight - 2100;
    } else {
        l.viewportHeight = ScrolledViewportHeight;
        l.scrollBarVisible = true;
        l.scrollBarHeight = ScrolledViewportHeight;
        l.scrollBarTop = ViewportTop;
        l.scrollBarLeft = l.areaWidth + 30;
        l.windowHeight = ScrolledWindowHeight;
    }
    l.windowWidth = l.areaWidth + 480;
    return l;
}

int editWindowLeft(int areaWidth, int windowWidth)
{
    return areaWidth - windowWidth - 60;
}

int editlayout::scrollValueShowing(int i, int current, int viewportHeight)
{
    const int top = entryTop(i);
    int v = current;
    // Rounds up so that the entry's bottom edge clears the viewport: entry 20 ends at 6378, which
    // is 1443 past a viewport of 4935 and takes 4 steps (1500).
    if (top + EntryHeight + scrolledAreaTop(v) > viewportHeight)
        v = (top + EntryHeight - viewportHeight + ScrollStepTwips - 1) / ScrollStepTwips;
    if (top + scrolledAreaTop(v) < 0)
        v = top / ScrollStepTwips;
    return std::clamp(v, 0, ScrollMax);
}
