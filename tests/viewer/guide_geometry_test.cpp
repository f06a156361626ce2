/*
 * Pins down the arithmetic that places the guides' handles on a view and decides what the pointer
 * touches. A position and a direction give the distance to the widget's border; that distance
 * gives the inner (rotation) and outer (slab) handle distances; hit testing is then checked
 * against the handles and lines at those places. Axes are kept at unit length so that they can be
 * multiplied by pixel distances. No widget or event is involved: the tests fill a model by hand,
 * and the hit tests share one overlay whose crossing is at (200, 150).
 */
#include "viewer/overlay/GuideGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velk {
namespace {

// An absolute tolerance, in pixels or in parts of a unit vector, that only leaves room for
// rounding.
constexpr double kTolerance = 1e-9;
constexpr double kDegree = std::numbers::pi / 180.0;

// Failures are reported at the lines in here, not at the caller, which is why the table-driven
// test below names its row with SCOPED_TRACE.
void ExpectPoint(const QPointF& actual, const QPointF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), kTolerance);
    EXPECT_NEAR(actual.y(), expected.y(), kTolerance);
}

// An active overlay of 400 x 300 in Rotate mode, crossing in the middle, guide A horizontal
// and guide B vertical (down), with slab bands of 10 and 20 pixels.
GuideOverlayModel RotateModel() {
    // The axes are not set here: the tests rely on the model's defaults being (1, 0) for A and (0,
    // 1) for B.
    GuideOverlayModel model;
    model.active = true;
    model.takesInput = true;
    model.interaction = OverlayInteraction::Rotate;
    model.centre = {200, 150};
    model.slabHalfWidthA = 10;
    model.slabHalfWidthB = 20;
    return model;
}
const QSizeF kSize(400, 300);

// The stored axes are input as well as output: a new axis pointing away from its stored one is
// turned round. {-1, 0.1} against the stored (1, 0) becomes (1, -0.1) divided by its length, so a
// guide's ends do not swap during a turn.
TEST(GuideGeometry, SetGuideAxesNormalisesKeepsSignsAndSeparatesNearlyParallelGuides) {
    struct Case {
        const char* name;
        QPointF storedA, storedB, a, b;
        QPointF expectedA, expectedB;
    };
    // (c, s) is 5 degrees from guide A, under the 9.9 degree limit. The two rows that use it
    // differ only in the stored B, and that alone decides which of the two perpendiculars is
    // expected.
    const double c = std::cos(5.0 * kDegree);
    const double s = std::sin(5.0 * kDegree);
    const Case cases[] = {
        {"unit lengths", {1, 0}, {0, 1}, {3, 4}, {-8, 6}, {0.6, 0.8}, {-0.8, 0.6}},
        {"degenerate becomes (1, 0)", {1, 0}, {0, 1}, {1e-7, 0}, {0, 2}, {1, 0}, {0, 1}},
        // A turn past 90 degrees keeps each axis on the side of its stored direction.
        {"flipped signs kept",
         {1, 0},
         {0, 1},
         {-1, 0.1},
         {0.1, -1},
         QPointF(1, -0.1) / std::hypot(1, 0.1),
         QPointF(-0.1, 1) / std::hypot(1, 0.1)},
        {"no stored direction keeps the sign", {0, 0}, {0, 0}, {-1, 0}, {0, -1}, {-1, 0}, {0, -1}},
        // Within 9.9 degrees of parallel, B is drawn perpendicular on the side nearest before.
        {"nearly parallel, B below", {1, 0}, {0, 1}, {1, 0}, {c, s}, {1, 0}, {0, 1}},
        {"nearly parallel, B above", {1, 0}, {0, -1}, {1, 0}, {c, s}, {1, 0}, {0, -1}},
        {"10 degrees apart stays",
         {1, 0},
         {0, 1},
         {1, 0},
         {std::cos(10.0 * kDegree), std::sin(10.0 * kDegree)},
         {1, 0},
         {std::cos(10.0 * kDegree), std::sin(10.0 * kDegree)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GuideOverlayModel model;
        model.guideAxisA = k.storedA;
        model.guideAxisB = k.storedB;
        SetGuideAxes(model, k.a, k.b);
        ExpectPoint(model.guideAxisA, k.expectedA);
        ExpectPoint(model.guideAxisB, k.expectedB);
    }
}

// The result is a length in pixels whatever the length of d: (-3, 0) from x = 100 gives 100. Along
// (1, 1) from (500, 300) the top and bottom are 300 away vertically, so 300 * sqrt(2) along the
// line, nearer than the sides at 500 * sqrt(2). A zero direction or a size without area gives 0.
TEST(GuideGeometry, DistanceToWidgetEdgeIsTheNearestBorderAlongTheLineEitherWay) {
    struct Case {
        QPointF p, d;
        double w, h;
        double expected;
    };
    const Case cases[] = {
        {{500, 300}, {1, 0}, 1000, 600, 500},
        {{500, 300}, {0, 1}, 1000, 600, 300},
        {{100, 300}, {-3, 0}, 1000, 600, 100},  // the nearer side, whichever way d points
        {{500, 300}, {1, 1}, 1000, 600, 300 * std::sqrt(2.0)},
        {{0, 0}, {1, 0}, 1000, 600, 1000},  // on a border: only the far one is ahead
        {{500, 300}, {0, 0}, 1000, 600, 0},
        {{500, 300}, {1, 0}, 0, 600, 0},
        {{500, 300}, {1, 0}, 1000, -1, 0},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(DistanceToWidgetEdge(k.p, k.d, k.w, k.h), k.expected, kTolerance)
            << k.p.x() << "," << k.p.y() << " along " << k.d.x() << "," << k.d.y();
    }
}

TEST(GuideGeometry, HandleDistancesAreCappedAndKeptApart) {
    // D = 500: 0.4 D = 200 capped at 140, outer 0.7 D = 350.
    const HandleDistances wide = GuideHandleDistances({500, 300}, {1, 0}, {1000, 600});
    EXPECT_DOUBLE_EQ(wide.inner, 140);
    EXPECT_DOUBLE_EQ(wide.outer, 350);
    // D = 50: inner raised to 34, outer to inner + 34.
    const HandleDistances narrow = GuideHandleDistances({50, 300}, {1, 0}, {1000, 600});
    // 0.4 D is 20 and 0.7 D is 35 here, so both lower limits apply. Keeping the handles apart
    // takes precedence over the border distance: 68 is more than D = 50.
    EXPECT_DOUBLE_EQ(narrow.inner, 34);
    EXPECT_DOUBLE_EQ(narrow.outer, 68);
    // D = 150: 60 and 105.
    const HandleDistances middle = GuideHandleDistances({150, 150}, {0, 1}, {1000, 300});
    // No limit applies: 60 lies between 34 and 140, and 105 is already more than 60 + 34 = 94.
    EXPECT_DOUBLE_EQ(middle.inner, 60);
    EXPECT_DOUBLE_EQ(middle.outer, 105);
}

TEST(GuideGeometry, SlabHandlesSitOnOppositeSlabLinesAtOppositeEnds) {
    GuideOverlayModel model = RotateModel();
    // Guide A horizontal: D = 200 along x, outer 140.
    const double outer = GuideHandleDistances(model.centre, {1, 0}, kSize).outer;
    // The last argument chooses the end and turns both offsets round, along the guide and across
    // it. End 1 is at (340, 160) and end -1 at (60, 140), mirror images through the crossing.
    ExpectPoint(GuideHandlePosition(model, kSize, GuideHoverAxis::GuideA, {1, 0}, 1),
                model.centre + QPointF(outer, 10));
    ExpectPoint(GuideHandlePosition(model, kSize, GuideHoverAxis::GuideA, {1, 0}, -1),
                model.centre + QPointF(-outer, -10));
    // Guide B uses its own half-width; the perpendicular of (0, 1) is (-1, 0).
    const double outerB = GuideHandleDistances(model.centre, {0, 1}, kSize).outer;
    // D is 150 downwards, so outerB is 0.7 * 150 = 105 and the handle is at (180, 255).
    ExpectPoint(GuideHandlePosition(model, kSize, GuideHoverAxis::GuideB, {0, 1}, 1),
                model.centre + QPointF(-20, outerB));
    // Without a band the handles sit on the guide itself.
    model.slabHalfWidthA = 0;
    ExpectPoint(GuideHandlePosition(model, kSize, GuideHoverAxis::GuideA, {1, 0}, 1),
                model.centre + QPointF(outer, 0));
}

TEST(GuideGeometry, DistanceFromGuideLineIsThePositiveDistanceOnBothSides) {
    const QPointF centre(200, 150);
    EXPECT_DOUBLE_EQ(DistanceFromGuideLine(centre, {1, 0}, {260, 170}), 20);
    EXPECT_DOUBLE_EQ(DistanceFromGuideLine(centre, {1, 0}, {140, 130}), 20);
    EXPECT_DOUBLE_EQ(DistanceFromGuideLine(centre, {2, 0}, {0, 180}), 30);  // any length
    // The offset from the centre is (10, 0), and its part across the diagonal is 10 / sqrt(2).
    EXPECT_NEAR(DistanceFromGuideLine(centre, {1, 1}, {210, 150}), 10 / std::sqrt(2.0), 1e-12);
    // Without a direction the answer is 0, although the point is 250 from the centre; a point on
    // the line gives the same value.
    EXPECT_DOUBLE_EQ(DistanceFromGuideLine(centre, {0, 0}, {0, 0}), 0);
}

// The rows fix an order: the interaction and the guides' visibility come first, then handles, then
// lines, and a line counts only farther than 24 from the crossing.
TEST(GuideGeometry, HitTestOrderAndThresholds) {
    const GuideOverlayModel rotate = RotateModel();
    // Guide A: rotation handles at x 200 +- 80 (D = 200, inner 80), slab handles at
    // (200 + 140, 160) and (200 - 140, 140). Guide B: rotation handles at y 150 +- 60
    // (D = 150), slab handles at (180, 255) and (220, 45).
    struct Case {
        const char* name;
        OverlayInteraction interaction;
        bool guidesShown;
        QPointF p;
        GuideTarget expected;
    };
    using A = GuideHoverAxis;
    using P = GuidePart;
    // The limits are inclusive: 24 from the crossing, 11.5 from a rotation handle and 6 from a
    // line still hit, while 24.5, 11.6 and 6.5 do not. The slab handle points lie 8, 10 and 20
    // from their own line, so a line hit cannot be mistaken for them.
    const Case cases[] = {
        {"crosshair: the crossing within 24",
         OverlayInteraction::Crosshair,
         true,
         {224, 150},
         {A::Centre, P::Centre}},
        {"crosshair: beyond 24 nothing", OverlayInteraction::Crosshair, true, {224.5, 150}, {}},
        {"crosshair: lines are not hit", OverlayInteraction::Crosshair, true, {300, 150}, {}},
        {"crosshair: handles are not hit", OverlayInteraction::Crosshair, true, {280, 150}, {}},
        {"rotate: the crossing itself hits nothing",
         OverlayInteraction::Rotate,
         true,
         {200, 150},
         {}},
        {"rotate: a line within the 24 around it hits nothing",
         OverlayInteraction::Rotate,
         true,
         {220, 152},
         {}},
        {"rotate: the line beyond 24",
         OverlayInteraction::Rotate,
         true,
         {230, 155},
         {A::GuideA, P::Line}},
        {"rotate: 6 from the line",
         OverlayInteraction::Rotate,
         true,
         {240, 156},
         {A::GuideA, P::Line}},
        {"rotate: 6.5 from the line", OverlayInteraction::Rotate, true, {240, 156.5}, {}},
        {"rotate: guide B's line",
         OverlayInteraction::Rotate,
         true,
         {195, 120},
         {A::GuideB, P::Line}},
        {"rotate: rotation handle",
         OverlayInteraction::Rotate,
         true,
         {281, 151},
         {A::GuideA, P::RotateHandle}},
        {"rotate: rotation handle within 11.5",
         OverlayInteraction::Rotate,
         true,
         {120, 161.5},
         {A::GuideA, P::RotateHandle}},
        {"rotate: 11.6 from a handle is the line",
         OverlayInteraction::Rotate,
         true,
         {291.6, 150},
         {A::GuideA, P::Line}},
        {"rotate: a handle beats the line under it",
         OverlayInteraction::Rotate,
         true,
         {280, 150},
         {A::GuideA, P::RotateHandle}},
        {"rotate: slab handle",
         OverlayInteraction::Rotate,
         true,
         {338, 158},
         {A::GuideA, P::SlabHandle}},
        {"rotate: the other slab handle",
         OverlayInteraction::Rotate,
         true,
         {60, 140},
         {A::GuideA, P::SlabHandle}},
        {"rotate: guide B's rotation handle",
         OverlayInteraction::Rotate,
         true,
         {200, 210},
         {A::GuideB, P::RotateHandle}},
        {"rotate: guide B's slab handle",
         OverlayInteraction::Rotate,
         true,
         {180, 255},
         {A::GuideB, P::SlabHandle}},
        {"rotate: guides hidden", OverlayInteraction::Rotate, false, {280, 150}, {}},
        {"measure: nothing", OverlayInteraction::Measure, true, {200, 150}, {}},
        {"pass-through: nothing", OverlayInteraction::PassThrough, true, {280, 150}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GuideOverlayModel model = rotate;
        model.interaction = k.interaction;
        model.guidesShown = k.guidesShown;
        EXPECT_EQ(HitTestGuides(model, kSize, k.p), k.expected);
    }
    // In the table the same point hits guide A's rotation handle, so only the active flag can
    // explain the miss.
    GuideOverlayModel inactive = rotate;
    inactive.active = false;
    EXPECT_EQ(HitTestGuides(inactive, kSize, {281, 151}), GuideTarget{});
}

TEST(GuideGeometry, TheNearestHandleWinsTheLaterAtEqualDistanceAndGuideAFirstOnLines) {
    // Two guides 5 degrees apart (as the model allows): their rotation handles lie 7 pixels
    // apart, and the nearer one wins whichever guide it belongs to.
    GuideOverlayModel model = RotateModel();
    // Written straight into the model, because SetGuideAxes would replace a B only 5 degrees from
    // A with a perpendicular.
    model.guideAxisB = {std::cos(5.0 * kDegree), std::sin(5.0 * kDegree)};
    const QPointF handleA =
        model.centre +
        GuideHandleDistances(model.centre, model.guideAxisA, kSize).inner * model.guideAxisA;
    const QPointF handleB =
        model.centre +
        GuideHandleDistances(model.centre, model.guideAxisB, kSize).inner * model.guideAxisB;
    // Precondition for the checks below: a point between the handles must be within 11.5 of both,
    // or there would be no choice to test.
    ASSERT_LT(std::hypot(handleA.x() - handleB.x(), handleA.y() - handleB.y()), 11.5);
    // At 0.3 of the way the point is about 2.1 from A's handle and 4.9 from B's; at 0.7 it is the
    // reverse. B being tried later must not matter here.
    EXPECT_EQ(HitTestGuides(model, kSize, handleA + 0.3 * (handleB - handleA)),
              (GuideTarget{GuideHoverAxis::GuideA, GuidePart::RotateHandle}));
    EXPECT_EQ(HitTestGuides(model, kSize, handleA + 0.7 * (handleB - handleA)),
              (GuideTarget{GuideHoverAxis::GuideB, GuidePart::RotateHandle}));

    // Two guides along the same line: every handle of B lies on one of A, and B, tried later,
    // wins; a line, on the other hand, is A's first.
    GuideOverlayModel same = RotateModel();
    same.guideAxisB = same.guideAxisA;
    // With its own half-width of 20, B's slab handle would be at (340, 170) instead of on A's at
    // (340, 160), and there would be no tie.
    same.slabHalfWidthB = same.slabHalfWidthA;
    // handleA still fits this model: the centre, guide A and the size are unchanged, so it is
    // (280, 150).
    EXPECT_EQ(HitTestGuides(same, kSize, handleA),
              (GuideTarget{GuideHoverAxis::GuideB, GuidePart::RotateHandle}));
    EXPECT_EQ(HitTestGuides(same, kSize, {340, 160}),
              (GuideTarget{GuideHoverAxis::GuideB, GuidePart::SlabHandle}));
    // 3 from both lines and 40 from both the crossing and the nearest rotation handle, so only the
    // lines compete.
    EXPECT_EQ(HitTestGuides(same, kSize, {240, 153}),
              (GuideTarget{GuideHoverAxis::GuideA, GuidePart::Line}));
}

}  // namespace
}  // namespace velk
