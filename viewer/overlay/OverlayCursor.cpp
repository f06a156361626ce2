/*
 * Picks the cursor from the model alone, in falling priority: a running drag, the target under the
 * pointer, then the tool mode.
 */
#include "viewer/overlay/OverlayCursor.h"

#include "viewer/chrome/ToolIcons.h"

namespace velk {

std::optional<QCursor> GuideOverlayCursor(const GuideOverlayModel& model) {
    if (!model.takesInput || !model.active) {
        return std::nullopt;
    }
    // The drag is tested before the hover, so the cursor stays the same when the pointer slips off
    // the handle or line it is dragging.
    switch (model.dragState) {
        case GuideDragState::Rotating:
            return MakeToolCursor(QStringLiteral("rotate"));
        case GuideDragState::SlabDragging:
        case GuideDragState::LineDragging:
            return QCursor(Qt::SizeVerCursor);
        case GuideDragState::CentreDragging:
            return QCursor(Qt::SizeAllCursor);
        default:
            break;
    }
    const GuideTarget& hover = model.hover;
    const bool onGuide =
        hover.axis == GuideHoverAxis::GuideA || hover.axis == GuideHoverAxis::GuideB;
    if (onGuide && (hover.part == GuidePart::SlabHandle || hover.part == GuidePart::Line)) {
        return QCursor(Qt::SizeVerCursor);
    }
    if (onGuide && hover.part == GuidePart::RotateHandle &&
        model.interaction == OverlayInteraction::Rotate) {
        return QCursor(Qt::CrossCursor);
    }
    if (hover.axis == GuideHoverAxis::Centre &&
        model.interaction == OverlayInteraction::Crosshair) {
        return QCursor(Qt::SizeAllCursor);
    }
    // A hovered target that no rule above accepts, such as the centre in Rotate mode, leaves the
    // view's cursor instead of showing the tool's.
    if (hover.axis != GuideHoverAxis::None) {
        return std::nullopt;
    }
    if (model.interaction == OverlayInteraction::Crosshair) {
        return MakeToolCursor(QStringLiteral("crosshair"));
    }
    if (model.interaction == OverlayInteraction::Rotate) {
        return MakeToolCursor(QStringLiteral("rotate"));
    }
    // Measure mode ends here when nothing is hovered.
    return std::nullopt;
}

}  // namespace velk
