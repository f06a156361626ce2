#pragma once

#include "imaging/core/ViewDirection.h"
#include "viewer/mpr/MprPlane.h"

#include <QColor>

namespace velk {

// What fixes one MPR view: its name, the direction it cuts the volume in and the colour of
// its frame. (The colours and planes of its guides are the guide overlay's.)
struct MprViewProperties {
    const char* name;
    img::ViewDirection direction;
    QColor decorationColour;
};

// The properties of a plane's view; a value outside the three gives the axial view's.
const MprViewProperties& MprViewPropertiesOf(MprPlane plane);

}  // namespace velk
