/*
 * Draws the guides, their bands and handles, the crossing disc and the flash frame from a finished
 * model, without changing it. PaintGuides takes guide A, then guide B, then the disc, so later
 * items cover earlier ones. Each guide is skipped when it lies outside the clip. Positions are in
 * widget pixels, and guide axes are used as unit vectors, so a factor on an axis is a distance in
 * pixels.
 */
#include "viewer/overlay/GuidePainter.h"

#include "viewer/overlay/GuideGeometry.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace velk {
namespace {

// Pixels left free on each side of the crossing, which keeps the guide lines clear of the disc of
// radius 6.5.
constexpr double kCentreGap = 24.0;
const QColor kHandleFill(0x0B, 0x1F, 0x3A);

QPen LinePen(const QColor& colour, double width, Qt::PenStyle style, Qt::PenCapStyle cap) {
    return QPen(colour, width, style, cap, Qt::BevelJoin);
}

void PaintDisc(QPainter& painter, const QPointF& at, double radius) {
    painter.drawEllipse(at, radius, radius);
}

void PaintHandles(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                  GuideHoverAxis axis, const QColor& colour, const QPointF& d) {
    const QPointF& c = model.centre;
    const double inner = GuideHandleDistances(c, d, size).inner;

    // The comparison covers axis and part but not the side, so both rotate handles of a guide
    // light up together.
    const bool rotateHovered = model.hover == GuideTarget{axis, GuidePart::RotateHandle};
    painter.setPen(Qt::NoPen);
    painter.setBrush(rotateHovered ? colour.lighter(135) : colour);
    for (const double sign : {-1.0, 1.0}) {
        PaintDisc(painter, c + sign * inner * d, rotateHovered ? 6.0 : 4.5);
    }

    // Pen and brush are set anew here, because the rotate handles above are filled without an
    // outline while these have a dark fill and a coloured rim.
    const bool slabHovered = model.hover == GuideTarget{axis, GuidePart::SlabHandle};
    painter.setBrush(kHandleFill);
    painter.setPen(LinePen(slabHovered ? colour.lighter(135) : colour, slabHovered ? 2.2 : 1.6,
                           Qt::SolidLine, Qt::SquareCap));
    for (const double sign : {1.0, -1.0}) {
        PaintDisc(painter, GuideHandlePosition(model, size, axis, d, sign),
                  slabHovered ? 6.0 : 4.5);
    }
}

// Whether a guide lies wholly outside the painter's clip, where painting it changes nothing:
// a picture mended in a corner need not dash the bands across the whole overlay.
bool OutsideClip(const QPainter& painter, const QPointF& centre, const QPointF& d, double halfWidth,
                 const QSizeF& size) {
    if (!painter.hasClipping()) {
        return false;
    }
    const auto strip = GuideStrip(centre, d, halfWidth, size);
    // Without a strip the guide counts as visible and is painted.
    return strip && !strip->intersects(painter.clipBoundingRect());
}

void PaintGuide(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                GuideHoverAxis axis, const QColor& colour, const QPointF& d, double halfWidth) {
    const QPointF& c = model.centre;
    if (OutsideClip(painter, c, d, halfWidth, size)) {
        return;
    }
    // Hovering over any part of the guide, handles included, strengthens its line.
    const bool hovered = model.hover.axis == axis;
    QColor lineColour = colour;
    lineColour.setAlphaF(hovered ? 1.0 : 0.6);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(LinePen(lineColour, hovered ? 2.0 : 1.15, Qt::SolidLine, Qt::RoundCap));
    // Segments of the diagonal's length run past every edge, with a gap around the crossing.
    const double reach = std::hypot(size.width(), size.height());
    // In a 600 by 800 overlay reach is 1000, so each segment runs from 1000 to 24 pixels from the
    // crossing.
    painter.drawLine(c - reach * d, c - kCentreGap * d);
    painter.drawLine(c + kCentreGap * d, c + reach * d);

    // At half a pixel or less the band edges would practically coincide with the guide line.
    if (halfWidth > 0.5) {
        QColor bandColour = colour;
        bandColour.setAlpha(165);
        painter.setPen(LinePen(bandColour, 0.85, Qt::DashLine, Qt::RoundCap));
        const QPointF across(-d.y(), d.x());
        for (const double sign : {-1.0, 1.0}) {
            const QPointF shift = sign * halfWidth * across;
            painter.drawLine(c - reach * d + shift, c + reach * d + shift);
        }
    }

    if (model.active && model.guidesShown && model.interaction == OverlayInteraction::Rotate) {
        PaintHandles(painter, model, size, axis, colour, d);
    }
}

}  // namespace

void PaintGuides(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size) {
    if (model.guidesShown) {
        PaintGuide(painter, model, size, GuideHoverAxis::GuideA, model.colourA, model.guideAxisA,
                   model.slabHalfWidthA);
        PaintGuide(painter, model, size, GuideHoverAxis::GuideB, model.colourB, model.guideAxisB,
                   model.slabHalfWidthB);
    }
    if (model.centreShown) {
        // The disc turns white under the pointer only in Crosshair mode.
        const bool centreHovered = model.interaction == OverlayInteraction::Crosshair &&
                                   model.hover.axis == GuideHoverAxis::Centre;
        painter.setPen(Qt::NoPen);
        painter.setBrush(centreHovered ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xDF, 0xFA, 0xFF));
        PaintDisc(painter, model.centre, 6.5);
        painter.setBrush(kHandleFill);
        PaintDisc(painter, model.centre, 3.2);
    }
}

void PaintFlashFrame(QPainter& painter, double opacity, const QSizeF& size) {
    QColor colour(0xFF, 0xD9, 0x3D);
    colour.setAlphaF(opacity * 0.75);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(LinePen(colour, 3.0, Qt::SolidLine, Qt::SquareCap));
    // The 3 pixel stroke is centred on the inset rectangle, so it covers 0.5 to 3.5 pixels from
    // the border and is not cut off.
    painter.drawRect(QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2));
}

}  // namespace velk
