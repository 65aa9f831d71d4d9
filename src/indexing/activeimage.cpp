/*
 * Returns a callback that rereads the state on each call, so the state must outlive it.
 */
#include "indexing/activeimage.h"

#include "common/imagingstate.h"

ActiveImageProvider activeImageFromState(const ImagingState &state)
{
    return [&state] {
        ActiveImageInfo info;
        info.hasWindow = !state.CurrentImageFile.isEmpty();
        info.fileName = state.CurrentImageFile;
        return info;
    };
}
