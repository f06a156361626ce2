/*
 * Turns the crossing point, two guide directions and a widget size into pixel positions, and a
 * pointer position into the target below it. SetGuideAxes stores the directions as unit vectors,
 * and the handle code relies on that, since it multiplies them by pixel distances. Handle spacing
 * starts from the distance to the nearest border, so the handles draw in as the crossing nears an
 * edge. HitTestGuides asks the same functions for handle places as other callers can, which keeps
 * the grab areas on the computed positions.
 */
#include "viewer/overlay/GuideGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velk {
namespace {

constexpr double kCentreReach = 24.0;
constexpr double kHandleReach = 11.5;
constexpr double kLineReach = 6.0;
// Beyond a guide's band: the widest pen, the handle discs on the band lines and antialiasing.
constexpr double kStripPad = 10.0;
// For a unit direction this lets a guide drift about 0.001 pixels over 1000, far less than the
// strip's padding.
constexpr double kAlignedTolerance = 1e-6;

double Dot(const QPointF& a, const QPointF& b) {
    return a.x() * b.x() + a.y() * b.y();
}

double Length(const QPointF& v) {
    return std::hypot(v.x(), v.y());
}

QPointF UnitOrX(const QPointF& v) {
    const double length = Length(v);
    return length > 1e-6 ? v / length : QPointF(1, 0);
}

// A quarter turn from x towards y: (1, 0) gives (0, 1), which points down on the screen. The slab
// handles take their side from this sign.
QPointF Perpendicular(const QPointF& d) {
    return {-d.y(), d.x()};
}

}  // namespace

void SetGuideAxes(GuideOverlayModel& model, QPointF a, QPointF b) {
    a = UnitOrX(a);
    b = UnitOrX(b);
    // The cosine 0.985 is about 10 degrees. Directions (1, 0) and (0.99, 0.14) have a product of
    // 0.99, so b is replaced by (0, 1), or by (0, -1) if the stored guide B points that way.
    if (std::abs(Dot(a, b)) > 0.985) {
        b = Perpendicular(a);
        if (Dot(b, model.guideAxisB) < 0.0) {
            b = -b;
        }
    }
    // Reversing a direction leaves the line the same but swaps the ends its handles sit on, so the
    // sign follows the stored direction. A null stored direction has no side to keep.
    if (!model.guideAxisA.isNull() && Dot(a, model.guideAxisA) < 0.0) {
        a = -a;
    }
    if (!model.guideAxisB.isNull() && Dot(b, model.guideAxisB) < 0.0) {
        b = -b;
    }
    model.guideAxisA = a;
    model.guideAxisB = b;
}

// Tries both ways along the line against the four borders and keeps the smallest positive step.
// From x = 100 in a width of 400 along (1, 0), the steps are 300 forwards and 100 backwards, so
// the result is 100.
double DistanceToWidgetEdge(const QPointF& p, const QPointF& d, double width, double height) {
    const double length = Length(d);
    if (length <= 1e-8 || width <= 0.0 || height <= 0.0) {
        return 0.0;
    }
    const QPointF e = d / length;
    double best = std::numeric_limits<double>::infinity();
    const auto consider = [&best](double component, double from, double low, double high) {
        // A line parallel to a border pair never meets it, and the division below would blow up.
        if (std::abs(component) <= 1e-9) {
            return;
        }
        for (const double border : {low, high}) {
            const double t = (border - from) / component;
            if (t > 0.0 && t < best) {
                best = t;
            }
        }
    };
    for (const double sign : {1.0, -1.0}) {
        consider(sign * e.x(), p.x(), 0.0, width);
        consider(sign * e.y(), p.y(), 0.0, height);
    }
    return std::isfinite(best) ? best : 0.0;
}

HandleDistances GuideHandleDistances(const QPointF& centre, const QPointF& direction,
                                     const QSizeF& size) {
    const double edge = DistanceToWidgetEdge(centre, direction, size.width(), size.height());
    // An edge 200 pixels away gives 80 and 140. At 500 the inner distance is capped at 140 and the
    // outer is 350. The outer one stays at least 34 pixels beyond the inner, so the 11.5 pixel
    // reaches of the two handles cannot overlap.
    const double inner = std::min(std::max(0.4 * edge, 34.0), 140.0);
    return {inner, std::max(0.7 * edge, inner + 34.0)};
}

QPointF GuideHandlePosition(const GuideOverlayModel& model, const QSizeF& size, GuideHoverAxis axis,
                            const QPointF& direction, double sign) {
    const double halfWidth =
        axis == GuideHoverAxis::GuideA ? model.slabHalfWidthA : model.slabHalfWidthB;
    // The same sign moves the handle along the guide and across it. With direction (1, 0) and a
    // half-width of 5, the +1 handle lies right of the crossing and 5 pixels below the guide, the
    // -1 handle left and 5 above.
    const double along = sign * GuideHandleDistances(model.centre, direction, size).outer;
    return model.centre + along * direction + sign * halfWidth * Perpendicular(direction);
}

std::optional<QRectF> GuideStrip(const QPointF& centre, const QPointF& direction, double halfWidth,
                                 const QSizeF& size) {
    // A half-width of 5 gives a reach of 15, so the strip is 30 pixels across. A negative
    // half-width counts as 0.
    const double reach = std::max(halfWidth, 0.0) + kStripPad;
    if (std::abs(direction.y()) < kAlignedTolerance) {
        return QRectF(0.0, centre.y() - reach, size.width(), 2.0 * reach);
    }
    if (std::abs(direction.x()) < kAlignedTolerance) {
        return QRectF(centre.x() - reach, 0.0, 2.0 * reach, size.height());
    }
    return std::nullopt;
}

double DistanceFromGuideLine(const QPointF& centre, const QPointF& direction, const QPointF& p) {
    const double length = Length(direction);
    if (length <= 1e-8) {
        return 0.0;
    }
    const QPointF e = direction / length;
    // The cross product of the unit direction and the offset from centre. For direction (1, 0) and
    // a point 30 right and 7 below the centre it is 7.
    return std::abs(e.x() * (p.y() - centre.y()) - e.y() * (p.x() - centre.x()));
}

GuideTarget HitTestGuides(const GuideOverlayModel& model, const QSizeF& size, const QPointF& p) {
    if (!model.active) {
        return {};
    }
    const double fromCentre = Length(p - model.centre);
    if (model.interaction == OverlayInteraction::Crosshair && fromCentre <= kCentreReach) {
        return {GuideHoverAxis::Centre, GuidePart::Centre};
    }
    if (!model.guidesShown || model.interaction != OverlayInteraction::Rotate) {
        return {};
    }
    const std::pair<GuideHoverAxis, QPointF> guides[] = {
        {GuideHoverAxis::GuideA, model.guideAxisA}, {GuideHoverAxis::GuideB, model.guideAxisB}};
    // Starting at the reach makes one comparison serve both as the limit and as the search for the
    // nearest handle.
    double best = kHandleReach;
    GuideTarget hit;
    const auto consider = [&](const QPointF& handle, GuideHoverAxis axis, GuidePart part) {
        const double distance = Length(p - handle);
        // At equal distance the later handle wins.
        if (distance <= best) {
            best = distance;
            hit = {axis, part};
        }
    };
    for (const auto& [axis, d] : guides) {
        const double inner = GuideHandleDistances(model.centre, d, size).inner;
        consider(model.centre + inner * d, axis, GuidePart::RotateHandle);
        consider(model.centre - inner * d, axis, GuidePart::RotateHandle);
        consider(GuideHandlePosition(model, size, axis, d, 1.0), axis, GuidePart::SlabHandle);
        consider(GuideHandlePosition(model, size, axis, d, -1.0), axis, GuidePart::SlabHandle);
    }
    // A handle wins even close to the crossing: the inner ones sit at least 34 pixels out, so
    // their reach starts at 22.5. Without a handle, the 24 pixels around the crossing give
    // nothing, because there both lines are near and the choice would be arbitrary.
    if (hit.axis != GuideHoverAxis::None || fromCentre <= kCentreReach) {
        return hit;
    }
    // Guide A wins where both lines are within reach, which outside the 24 pixels takes guides at
    // a slant: perpendicular ones are both within 6 pixels only up to about 8.5 from the crossing.
    for (const auto& [axis, d] : guides) {
        if (DistanceFromGuideLine(model.centre, d, p) <= kLineReach) {
            return {axis, GuidePart::Line};
        }
    }
    return {};
}

}  // namespace velk
