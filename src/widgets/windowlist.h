#pragma once

class QMdiArea;
class QMenu;

// The list of open child windows at the end of a window's Windows menu, made afresh whenever the
// menu opens: "&1 caption", "&2 caption", ..., the active one ticked. Choosing one brings it
// forward, restored first when minimised. A closed child (kept hidden for reuse) is not listed.
// Entries of the menu that are not part of the list stay as they are.
void FillWindowList(QMenu *menu, QMdiArea *mdi);
