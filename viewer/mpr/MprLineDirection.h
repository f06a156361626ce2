#pragma once

#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/PlaneVectorGeometry.h"

namespace velk {

// A drawing direction in widget pixels (x right, y down).
struct MprLineDirection {
    double x = 1.0;
    double y = 0.0;
    bool valid = false;
};

// The direction, in ownPlane's view with the axes ownAxes, of the line where otherPlane cuts
// ownPlane; invalid (1, 0) when the two planes are parallel or degenerate.
MprLineDirection MprLineDirectionInView(const MprPlaneBases& bases, MprPlane ownPlane,
                                        const PlaneBasis& ownAxes, MprPlane otherPlane);

}  // namespace velk
