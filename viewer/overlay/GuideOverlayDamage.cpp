/*
 * Compares two states of the overlay and gathers the region to repaint. Changes that are not tied
 * to a small area return the whole overlay at once; otherwise the guides, the crossing point, the
 * corner blocks and the bottom row each add their share. Old and new places both go in, the old to
 * be erased and the new to be drawn. The result is clipped to the overlay.
 */
#include "viewer/overlay/GuideOverlayDamage.h"

#include "viewer/overlay/AnnotationPainter.h"
#include "viewer/overlay/CornerTextLayout.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/StaticTextCache.h"

#include <QRect>

#include <optional>

namespace velk {
namespace {

// Around the crossing point: its disc and antialiasing.
constexpr double kCentrePad = 10.0;
// Beside a corner block: glyphs that reach past their advance, their halo, and antialiasing.
constexpr double kTextPad = 4.0 + kTextHaloWidth;

// What both guides and the crossing point are painted from.
bool SharedGuideStateAlike(const GuideOverlayModel& a, const GuideOverlayModel& b) {
    // A difference in any of these repaints the crossing point and both guides, since it is not
    // traced to one guide.
    return a.active == b.active && a.guidesShown == b.guidesShown &&
           a.centreShown == b.centreShown && a.interaction == b.interaction && a.hover == b.hover &&
           a.centre == b.centre;
}

// What is painted for one guide alone. The defaulted comparison covers every field, so a field
// added here takes part in the change test by itself.
struct GuideLook {
    QPointF axis;
    QColor colour;
    double halfWidth = 0.0;

    bool operator==(const GuideLook&) const = default;
};

GuideLook LookOf(const GuideOverlayModel& model, GuideHoverAxis guide) {
    return guide == GuideHoverAxis::GuideA
               ? GuideLook{model.guideAxisA, model.colourA, model.slabHalfWidthA}
               : GuideLook{model.guideAxisB, model.colourB, model.slabHalfWidthB};
}

bool AnnotationsAlikeButCorners(const GuideOverlayModel& a, const GuideOverlayModel& b) {
    return a.annotationsShown == b.annotationsShown && a.orientationRight == b.orientationRight &&
           a.orientationLeft == b.orientationLeft && a.orientationTop == b.orientationTop &&
           a.orientationBottom == b.orientationBottom && a.scaleBarLengthMm == b.scaleBarLengthMm &&
           a.scaleBarLengthPx == b.scaleBarLengthPx;
}

// Where one guide of a model is painted; none when that is not a strip.
std::optional<QRegion> GuideArea(const GuideOverlayModel& model, GuideHoverAxis guide,
                                 const QSize& size) {
    if (!model.active || !model.guidesShown) {
        // An empty region means nothing is painted and adds no damage, unlike the missing value
        // below, which makes the caller repaint everything.
        return QRegion();
    }
    const GuideLook look = LookOf(model, guide);
    const auto strip = GuideStrip(model.centre, look.axis, look.halfWidth, size);
    if (!strip) {
        return std::nullopt;
    }
    return QRegion(strip->toAlignedRect());
}

QRegion CentreArea(const GuideOverlayModel& model) {
    if (!model.active || !model.centreShown) {
        return {};
    }
    const QPointF corner(kCentrePad, kCentrePad);
    // Rounded outwards to whole pixels: a centre at x 100.5 spans 90.5 to 110.5 and gives 90 to
    // 111.
    return QRectF(model.centre - corner, model.centre + corner).toAlignedRect();
}

}  // namespace

QRegion GuideOverlayDamage(const GuideOverlayModel& before, const GuideOverlayModel& after,
                           const QSize& size, const QRectF& viewLabel, const QPaintDevice* device) {
    const QRegion whole(QRect(QPoint(0, 0), size));
    if (before.active != after.active || before.flashOpacity != after.flashOpacity ||
        !AnnotationsAlikeButCorners(before, after)) {
        return whole;
    }
    // Both states have the same active flag from here on, so an inactive one painted nothing
    // before either.
    if (!after.active) {
        return {};
    }
    QRegion damage;
    const bool sharedAlike = SharedGuideStateAlike(before, after);
    if (!sharedAlike) {
        damage += CentreArea(before);
        damage += CentreArea(after);
    }
    // Only the guides that changed: a slab change repaints one band, not the cross.
    for (const GuideHoverAxis guide : {GuideHoverAxis::GuideA, GuideHoverAxis::GuideB}) {
        // Equal looks are enough to skip a guide only while the shared state is equal too: a moved
        // centre shifts both guides with their axes unchanged.
        if (sharedAlike && LookOf(before, guide) == LookOf(after, guide)) {
            continue;
        }
        const auto was = GuideArea(before, guide, size);
        const auto is = GuideArea(after, guide, size);
        // A guide at an angle in either state has no strip, so turning one away from or back to an
        // axis also repaints everything.
        if (!was || !is) {
            return whole;
        }
        damage += *was;
        damage += *is;
    }
    // The flag is the same in both states, as a difference has already returned the whole overlay.
    if (after.annotationsShown) {
        for (int corner = 0; corner < 4; ++corner) {
            // A left block is cut short by the one on its right: it changes with that one.
            const int beside = CornerBesideOnTheRight(corner);
            // When only text 3 changes, corner 2 is damaged as well, because its lines may now be
            // cut at another place; a change of text 2 leaves corner 3 alone.
            const bool changed =
                before.cornerTexts[corner] != after.cornerTexts[corner] ||
                (beside >= 0 && before.cornerTexts[beside] != after.cornerTexts[beside]);
            if (!changed) {
                continue;
            }
            // The bounds are those before any cut, so they hold the line both in full and
            // shortened, whichever was on screen.
            for (const QString* text : {&before.cornerTexts[corner], &after.cornerTexts[corner]}) {
                const QRectF bounds = CornerTextBounds(device, size, viewLabel, corner, *text);
                if (!bounds.isEmpty()) {
                    damage +=
                        bounds.adjusted(-kTextPad, -kTextPad, kTextPad, kTextPad).toAlignedRect();
                }
            }
        }
    }
    // A change in the top blocks cannot move the letter or the bar, so the bottom row is laid out
    // twice only for a change in the bottom ones.
    if (after.annotationsShown && (before.cornerTexts[2] != after.cornerTexts[2] ||
                                   before.cornerTexts[3] != after.cornerTexts[3])) {
        // The bottom letter and the scale bar make way for the bottom blocks.
        const BottomRowBoxes was = LayOutBottomRow(device, before, size, viewLabel);
        const BottomRowBoxes is = LayOutBottomRow(device, after, size, viewLabel);
        // The row's corner lines need no comparison here, as the loop above has already added
        // their blocks.
        if (was.letter != is.letter || was.scaleBar != is.scaleBar) {
            for (const QRectF& box : {was.letter, is.letter, was.scaleBar, is.scaleBar}) {
                damage += box.adjusted(-kTextPad, -kTextPad, kTextPad, kTextPad).toAlignedRect();
            }
        }
    }
    // The padding can reach past the border, so the region is cut back to the overlay.
    return damage & whole;
}

}  // namespace velk
