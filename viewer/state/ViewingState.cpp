#include "viewer/state/ViewingState.h"

namespace velk {

void ViewingState::clearStudyFlags() {
    invertTones = false;
    mirrorLeftRight = false;
    flipTopBottom = false;
    panoramicUpright = false;
    volumeRenderingEnabled = false;
    focused3DView = false;
}

}  // namespace velk
