#include "imaging/imageslots.h"

#include "common/appstate.h"

int AllocateImageSlot(AppState &state)
{
    // Both arrays stay parallel, with an unused element 0.
    if (state.ImageSlotState.isEmpty())
        state.ImageSlotState.append(0);
    // The window table is only ever brought up to the length of the state table: were it
    // longer, the resize would drop windows that still hold their slots.
    Q_ASSERT(state.ImageWindowSlots.size() <= state.ImageSlotState.size());
    state.ImageWindowSlots.resize(state.ImageSlotState.size());
    const int n = int(state.ImageSlotState.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        Q_ASSERT(state.ImageSlotState[i] == -1 || state.ImageSlotState[i] == 0);
        if (state.ImageSlotState[i] == -1) {
            state.ImageSlotState[i] = 0;
            return i;
        }
    }
    state.ImageSlotState.append(0);
    state.ImageWindowSlots.append(QPointer<QObject>());
    Q_ASSERT(state.ImageWindowSlots.size() == state.ImageSlotState.size());
    return n + 1;
}

void FreeImageSlot(AppState &state, int slot)
{
    if (slot >= 1 && slot < state.ImageSlotState.size())
        state.ImageSlotState[slot] = -1;
}
