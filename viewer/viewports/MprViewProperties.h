#pragma once

#include "imaging/core/ViewDirection.h"
#include "viewer/mpr/MprPlane.h"

#include <QColor>

namespace velk {

// What fixes one MPR view: its name, the direction it cuts the volume in, the colour in which
// the other views draw its plane's guide line, the colour of its frame, and the planes whose
// guides it draws itself.
struct MprViewProperties {
    const char* name;
    img::ViewDirection direction;
    QColor guideColour;
    QColor decorationColour;
    MprPlane guideA;
    MprPlane guideB;
};

// The properties of a plane's view; a value outside the three gives the axial view's.
const MprViewProperties& MprViewPropertiesOf(MprPlane plane);

}  // namespace velk
