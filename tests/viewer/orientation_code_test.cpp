#include "viewer/overlay/OrientationCode.h"

#include "mpr_views_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

TEST(OrientationCode, DominantAxisAndItsLetter) {
    struct Case {
        img::Vec3 v;
        int code;
        const char* letter;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0, ""},
        {{1e-9, 0, 0}, 0, ""},
        {{2, 0.5, -1}, 1, "L"},
        {{-2, 0.5, -1}, 2, "R"},
        {{0.1, -3, 1}, 3, "A"},
        {{0.1, 3, 1}, 4, "P"},
        {{0.1, 0.2, 3}, 5, "S"},
        {{0.1, 0.2, -3}, 6, "I"},
        // Ties go to x over y over z, a zero component counts as positive.
        {{1, 1, 0}, 1, "L"},
        {{-1, 1, 1}, 2, "R"},
        {{0, -1, 1}, 3, "A"},
        {{0, 1, -1}, 4, "P"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y << "," << c.v.z);
        EXPECT_EQ(DominantAxisCode(c.v), c.code);
        EXPECT_EQ(OrientationLetter(c.code).toStdString(), c.letter);
    }
    EXPECT_TRUE(OrientationLetter(7).isEmpty());
    EXPECT_TRUE(OrientationLetter(-1).isEmpty());
}

// The letters at the right, left, top and bottom edges of each view, from its plane's axes.
std::string EdgeLetters(const img::PlaneGeometry& plane) {
    return (OrientationLetter(DominantAxisCode(plane.u())) +
            OrientationLetter(DominantAxisCode(-plane.u())) +
            OrientationLetter(DominantAxisCode(plane.v())) +
            OrientationLetter(DominantAxisCode(-plane.v())))
        .toStdString();
}

TEST(OrientationCode, LettersOfTheThreeViewsOfAnUprightVolume) {
    test::MprViews views(
        img::ImageGeometry({0, 0, 0}, img::Mat3::identity(), {0.5, 0.4, 0.3}, {20, 30, 40}));
    // Right, left, top, bottom: the patient's left on the right of every view, anterior up in
    // the axial view, superior up in the coronal and sagittal views.
    EXPECT_EQ(EdgeLetters(views.renderer(MprPlane::Axial).currentPlane()), "LRAP");
    EXPECT_EQ(EdgeLetters(views.renderer(MprPlane::Coronal).currentPlane()), "LRSI");
    EXPECT_EQ(EdgeLetters(views.renderer(MprPlane::Sagittal).currentPlane()), "PASI");
}

}  // namespace
}  // namespace velk
