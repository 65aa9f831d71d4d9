#include "imaging/imageslots.h"

#include "common/appstate.h"

int AllocateImageSlot(AppState &state)
{
    // Both arrays stay parallel, with an unused element 0.
    if (state.imaging.ImageSlotState.isEmpty())
        state.imaging.ImageSlotState.append(0);
    state.imaging.ImageWindowSlots.resize(state.imaging.ImageSlotState.size());
    const int n = int(state.imaging.ImageSlotState.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        if (state.imaging.ImageSlotState[i] == -1) {
            state.imaging.ImageSlotState[i] = 0;
            return i;
        }
    }
    state.imaging.ImageSlotState.append(0);
    state.imaging.ImageWindowSlots.append(QPointer<QObject>());
    return n + 1;
}

void FreeImageSlot(AppState &state, int slot)
{
    if (slot >= 1 && slot < state.imaging.ImageSlotState.size())
        state.imaging.ImageSlotState[slot] = -1;
}
