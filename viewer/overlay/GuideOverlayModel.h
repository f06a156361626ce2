#pragma once

#include "viewer/overlay/OverlayMeasurement.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>

namespace velk {

enum class GuideHoverAxis : std::int32_t {
    None = 0,
    GuideA = 1,  // the first other plane
    GuideB = 2,  // the second other plane
    Centre = 3,  // the crossing point
};

enum class GuidePart : std::int32_t {
    None = 0,
    Centre = 1,
    RotateHandle = 2,
    SlabHandle = 3,
    Line = 4,
};

// The overlay's input mode, chosen from the tool.
enum class OverlayInteraction : std::int32_t {
    None = 0,  // until the first update
    Crosshair = 1,
    Rotate = 4,
    Measure = 5,
    PassThrough = 6,
};

// The pointer state machine. A pressed state becomes its dragging state once the pointer has
// moved 5 pixels from the press; a measurement point drags from the first move.
enum class GuideDragState : std::int32_t {
    Idle = 0,
    RotatePressed = 1,
    SlabPressed = 2,
    LinePressed = 3,
    CentrePressed = 4,
    Rotating = 7,
    SlabDragging = 8,
    LineDragging = 9,
    HandleDragging = 10,
    CentreDragging = 11,
};

// What the pointer is over or grabbed; (None, None) is nothing.
struct GuideTarget {
    GuideHoverAxis axis = GuideHoverAxis::None;
    GuidePart part = GuidePart::None;

    bool operator==(const GuideTarget&) const = default;
};

// Everything one guide overlay shows and the state of its pointer, in the overlay's widget
// pixels (x right, y down). The window's update writes what is shown, the overlay's tool writes
// the pointer state, and the overlay paints from it.
struct GuideOverlayModel {
    QPointF centre{0, 0};  // where the guides cross: the crosshair
    QPointF guideAxisA{1, 0};
    QPointF guideAxisB{0, 1};
    QColor colourA{0, 180, 216, 220};
    QColor colourB{0, 180, 216, 220};
    // Half-widths of the slab bands beside guide A and guide B.
    double slabHalfWidthA = 0.0;
    double slabHalfWidthB = 0.0;

    GuideTarget hover;
    GuideTarget activeTarget;  // what the current press grabbed

    bool active = false;  // MPR mode with a valid crosshair: nothing is painted or taken otherwise
    bool guidesShown = true;
    bool centreShown = true;
    bool takesInput = false;
    OverlayInteraction interaction = OverlayInteraction::None;

    GuideDragState dragState = GuideDragState::Idle;
    // Rotation drag bookkeeping, radians.
    double lastAngle = 0.0;
    double accumulatedAngle = 0.0;
    double reportedAngle = 0.0;
    QPointF pressPosition{0, 0};
    QPointF lastPosition{0, 0};
    int draggedMeasurementId = 0;
    int draggedPointIndex = -1;

    double flashOpacity = 0.0;  // the out-of-volume frame, 0 to 1

    // DominantAxisCode values of the directions at the four edges.
    int orientationRight = 0;
    int orientationLeft = 0;
    int orientationTop = 0;
    int orientationBottom = 0;
    // Top-left, top-right, bottom-left, bottom-right.
    std::array<QString, 4> cornerTexts;
    double scaleBarLengthMm = 0.0;
    double scaleBarLengthPx = 0.0;
    bool annotationsShown = true;

    QList<OverlayMeasurement> measurements;
};

}  // namespace velk
