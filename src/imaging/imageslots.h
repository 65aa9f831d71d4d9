#pragma once

struct ImagingState;

// The slot table of image windows. Slots count from 1; a slot is free or in use, and
// the table only grows, so a window keeps its slot number while it is open.

// Hands out the first free slot, or grows the table by one in-use slot. Always succeeds.
int AllocateImageSlot(ImagingState &state);
// Marks a slot free; numbers outside the table are ignored.
void FreeImageSlot(ImagingState &state, int slot);
