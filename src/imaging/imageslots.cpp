#include "imaging/imageslots.h"

#include "common/appstate.h"

int AllocateImageSlot(AppState &state)
{
    // Both arrays stay parallel, with an unused element 0.
    if (state.ImageSlotState.isEmpty())
        state.ImageSlotState.append(0);
    state.ImageWindowSlots.resize(state.ImageSlotState.size());
    const int n = int(state.ImageSlotState.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        if (state.ImageSlotState[i] == -1) {
            state.ImageSlotState[i] = 0;
            return i;
        }
    }
    state.ImageSlotState.append(0);
    state.ImageWindowSlots.append(QPointer<QObject>());
    return n + 1;
}

void FreeImageSlot(AppState &state, int slot)
{
    if (slot >= 1 && slot < state.ImageSlotState.size())
        state.ImageSlotState[slot] = -1;
}
