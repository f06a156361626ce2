#include "viewer/overlay/OverlayCursor.h"

namespace velk {

QCursor GuideToolCursor(const QString& iconName) {
    if (iconName == QLatin1String("crosshair")) {
        return QCursor(Qt::CrossCursor);
    }
    if (iconName == QLatin1String("rotate")) {
        return QCursor(Qt::OpenHandCursor);
    }
    return QCursor(Qt::ArrowCursor);
}

std::optional<QCursor> GuideOverlayCursor(const GuideOverlayModel& model) {
    if (!model.takesInput || !model.active) {
        return std::nullopt;
    }
    switch (model.dragState) {
        case GuideDragState::Rotating:
            return GuideToolCursor(QStringLiteral("rotate"));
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
    if (hover.axis != GuideHoverAxis::None) {
        return std::nullopt;
    }
    if (model.interaction == OverlayInteraction::Crosshair) {
        return GuideToolCursor(QStringLiteral("crosshair"));
    }
    if (model.interaction == OverlayInteraction::Rotate) {
        return GuideToolCursor(QStringLiteral("rotate"));
    }
    return std::nullopt;
}

}  // namespace velk
