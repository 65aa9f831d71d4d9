#include "imaging/imageslots.h"

#include "common/imagingstate.h"

int AllocateImageSlot(ImagingState &state)
{
    // Both arrays stay parallel, with an unused element 0.
    if (state.ImageSlotState.isEmpty())
        state.ImageSlotState.append(SlotState::InUse);
    // The window table is only ever brought up to the length of the state table: were it
    // longer, the resize would drop windows that still hold their slots.
    Q_ASSERT(state.ImageWindowSlots.size() <= state.ImageSlotState.size());
    state.ImageWindowSlots.resize(state.ImageSlotState.size());
    const int n = int(state.ImageSlotState.size()) - 1;
    for (int i = 1; i <= n; ++i) {
        if (state.ImageSlotState[i] == SlotState::Free) {
            state.ImageSlotState[i] = SlotState::InUse;
            return i;
        }
    }
    state.ImageSlotState.append(SlotState::InUse);
    state.ImageWindowSlots.append(QPointer<QObject>());
    Q_ASSERT(state.ImageWindowSlots.size() == state.ImageSlotState.size());
    return n + 1;
}

void FreeImageSlot(ImagingState &state, int slot)
{
    if (slot >= 1 && slot < state.ImageSlotState.size())
        state.ImageSlotState[slot] = SlotState::Free;
}
