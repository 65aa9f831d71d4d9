#include "indexing/activeimage.h"

#include "common/appstate.h"

ActiveImageProvider activeImageFromState(const AppState &state)
{
    return [&state] {
        ActiveImageInfo info;
        info.hasWindow = !state.imaging.CurrentImageFile.isEmpty();
        info.fileName = state.imaging.CurrentImageFile;
        return info;
    };
}
