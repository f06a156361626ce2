#include "MprWindowTest.h"

#include "viewer/overlay/OrientationCode.h"

namespace velk::test {
namespace {

// The phantom's only asymmetry a picture shows at once: the implant in the patient's upper left
// molar region. A view that shows the patient mirrored puts it beside the letter of the right.
class LateralityTest : public MprWindowTest {
protected:
    struct Sides {
        int left = 0;   // bright pixels left of the crossing on the screen
        int right = 0;  // and right of it
    };
    // The pixels of the view's picture that only metal makes white under the full-range window
    // (W 4000, L 1000 puts enamel at 223 of 255), on each side of the crosshair.
    Sides ImplantPixels(const char* view) const {
        img::SliceView& picture = *View(view).renderWindow();
        const double crossing = picture.mapFrom(&View(view), ModelOf(view).centre).x();
        const QImage shot = picture.grab().toImage();
        Sides sides;
        // Below the corner label, which the view draws over its picture.
        for (int y = 30; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb pixel = shot.pixel(x, y);
                const bool neutral = std::abs(qRed(pixel) - qGreen(pixel)) <= 1 &&
                                     std::abs(qGreen(pixel) - qBlue(pixel)) <= 1;
                if (!neutral || qGray(pixel) < 245) continue;
                ++(x + 0.5 < crossing ? sides.left : sides.right);
            }
        }
        return sides;
    }
};

TEST_F(LateralityTest, TheAxialAndCoronalLettersPutThePatientsLeftWhereTheImplantShows) {
    SaveArtifact(*window_, "laterality-opening");
    QTest::keyClick(window_.get(), Qt::Key_9);
    ASSERT_EQ(Status(), QStringLiteral("Full range \u2014 W: 4000  L: 1000"));
    Settle();
    SaveArtifact(*window_, "laterality-full-range");
    for (const char* view : {"Axial", "Coronal"}) {
        SCOPED_TRACE(view);
        const GuideOverlayModel& model = ModelOf(view);
        const QString left = OrientationLetter(model.orientationLeft);
        const QString right = OrientationLetter(model.orientationRight);
        ASSERT_TRUE((left == "R" && right == "L") || (left == "L" && right == "R"))
            << left.toStdString() << " " << right.toStdString();
        const Sides implant = ImplantPixels(view);
        const int onLeftLetter = right == "L" ? implant.right : implant.left;
        const int onRightLetter = right == "L" ? implant.left : implant.right;
        // A crown of 5 mm across shows as a disc or a column of some hundred pixels.
        EXPECT_GE(onLeftLetter, 100) << "the implant is not on the side of \"L\"";
        EXPECT_EQ(onRightLetter, 0) << "metal on the side of \"R\"";
    }
}

}  // namespace
}  // namespace velk::test
