#pragma once

#include "viewer/state/TwoDOrientationFlags.h"

#include "imaging/core/ImageGeometry.h"
#include "imaging/views/SliceRenderer.h"

#include <QString>

namespace velk {

// How the Original planes are turned for the flags: a back side mirrors, rotated turns by 180°.
struct OriginalPlaneVariant {
    bool frontSide = true;
    bool rotated = false;

    bool operator==(const OriginalPlaneVariant&) const = default;
};

struct TwoDOrientationTexts {
    QString orientation;  // the header's view-state label and the badge's tooltip
    QString badge;        // the viewer header's study badge
};

// The flags a radiograph opens with: no mirror, and the panoramic default.
TwoDOrientationFlags OpeningTwoDOrientation(bool panoramic);
// "Reset view": the opening orientation of the same image.
TwoDOrientationFlags ResetTwoDOrientation(const TwoDOrientationFlags& flags);
// "Rotate 180": both flags negated.
TwoDOrientationFlags ToggledTwoDFlips(const TwoDOrientationFlags& flags);

// Mirrored when mirrorLeftRight, upside down when flipTopBottom differs from panoramaUpright.
OriginalPlaneVariant OriginalPlaneVariantFor(const TwoDOrientationFlags& flags);
TwoDOrientationTexts TwoDOrientationTextsFor(const TwoDOrientationFlags& flags);
// The status line after an orientation change.
QString TwoDOrientationStatusText(const TwoDOrientationFlags& flags);

// Shows the image's own plane in the renderer, turned as the flags say, and fits the picture
// to the view; the caller reslices.
void ApplyTwoDOrientation(img::SliceRenderer& renderer, const img::ImageGeometry& geometry,
                          const TwoDOrientationFlags& flags);

}  // namespace velk
