/*
 * Maps the user's mirror and flip choices to a plane orientation, to label texts and to the
 * renderer. The flag functions return new values and keep no state, so the caller stores the
 * result and passes it to ApplyTwoDOrientation. The panoramaUpright flag is carried through
 * unchanged, which is how a reset still knows the image is a panoramic.
 */
#include "viewer/display/TwoDOrientation.h"

namespace velk {

TwoDOrientationFlags OpeningTwoDOrientation(bool panoramic) {
    return {false, panoramic, panoramic};
}

TwoDOrientationFlags ResetTwoDOrientation(const TwoDOrientationFlags& flags) {
    return OpeningTwoDOrientation(flags.panoramaUpright);
}

TwoDOrientationFlags ToggledTwoDFlips(const TwoDOrientationFlags& flags) {
    return {!flags.mirrorLeftRight, !flags.flipTopBottom, flags.panoramaUpright};
}

OriginalPlaneVariant OriginalPlaneVariantFor(const TwoDOrientationFlags& flags) {
    const bool mirrored = flags.mirrorLeftRight;
    const bool upsideDown = flags.flipTopBottom != flags.panoramaUpright;
    // A back side mirrors left to right, and a half turn flips both axes, so flipping top to
    // bottom alone takes both: upside down without mirroring gives back side and rotated. Mirrored
    // and upside down together is the plain half turn, front side and rotated. An opening
    // panoramic has flip and upright both set, so it gives front side, unrotated.
    return {mirrored == upsideDown, upsideDown};
}

TwoDOrientationTexts TwoDOrientationTextsFor(const TwoDOrientationFlags& flags) {
    const bool mirror = flags.mirrorLeftRight;
    const bool flip = flags.flipTopBottom;
    const bool pano = flags.panoramaUpright;
    QString orientation;
    if (mirror && flip) {
        orientation = QStringLiteral("Rotated 180°");
    } else if (mirror) {
        orientation = QStringLiteral("Mirrored left / right");
    } else if (flip) {
        orientation = pano ? QStringLiteral("Panorama corrected upright")
                           : QStringLiteral("Flipped top / bottom");
    } else {
        orientation = QStringLiteral("Original orientation");
    }
    QString badge;
    if (pano) {
        badge =
            flip && !mirror ? QStringLiteral("PANO · upright") : QStringLiteral("PANO · adjusted");
    } else {
        badge = mirror || flip ? QStringLiteral("2D · adjusted") : QStringLiteral("2D review");
    }
    return {orientation, badge};
}

QString TwoDOrientationStatusText(const TwoDOrientationFlags& flags) {
    return QStringLiteral("2D orientation: ") + TwoDOrientationTextsFor(flags).orientation;
}

void ApplyTwoDOrientation(img::SliceRenderer& renderer, const img::ImageGeometry& geometry,
                          const TwoDOrientationFlags& flags) {
    const OriginalPlaneVariant variant = OriginalPlaneVariantFor(flags);
    img::SliceNavigator& navigator = renderer.navigator();
    navigator.setInputGeometry(geometry);
    navigator.setViewDirection(img::ViewDirection::Original);
    navigator.setOriginalOrientation(variant.frontSide, variant.rotated);
    // The update comes after the geometry, direction and orientation are set, and before the fit,
    // which reads the renderer's current plane.
    navigator.update();
    renderer.camera().fit(renderer.currentPlane());
}

}  // namespace velk
