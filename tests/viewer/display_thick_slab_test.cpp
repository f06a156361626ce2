/*
 * Checks how the MPR slab thickness is changed, passed to the views and put into words. The state
 * holds a half-slice count per plane and one switch for all planes; h half-slices make 2h + 1
 * slices. Keys, spin box and drag change that state, and ApplyThickSlabToViews then copies it to
 * the views' plane nodes. Every test builds a fresh MprViews, which starts switched off with 2
 * half-slices per plane.
 */
#include "viewer/display/ThickSlabControl.h"

#include "mpr_views_fixture.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::MprViews;

// The step is added to the active plane's half count, held within 0 to 25, and the call returns
// true only if it turned the switch on. That needs a new count above 0: from 0, "-" stays at 0 and
// off, while "+" gives 1 and switches on.
TEST(ThickSlabKeys, PlusAndMinusMoveTheActivePlaneAndCanSwitchTheSlabOn) {
    struct Case {
        bool enabledBefore;
        int halfBefore;
        int delta;
        bool switchedOn;
        bool enabledAfter;
        int halfAfter;
    };
    const Case cases[] = {
        {false, 2, +1, true, true, 3},    // "+" with the slab off switches it on
        {false, 2, -1, true, true, 1},    // so does "-" from 2
        {true, 25, +1, false, true, 25},  // 51 slices at most
        {true, 1, -1, false, true, 0},    // down to the single slice, the switch stays on
        {false, 0, -1, false, false, 0}, {false, 0, +1, true, true, 1},
    };
    for (const Case& c : cases) {
        MprViews views;
        views.state.setActivePlane(MprPlane::Sagittal);
        views.state.setSlabEnabled(c.enabledBefore);
        views.state.setSlabHalfSlices(MprPlane::Sagittal, c.halfBefore);
        EXPECT_EQ(StepSlabThickness(views.state, c.delta), c.switchedOn) << c.halfBefore;
        EXPECT_EQ(views.state.slabEnabled(), c.enabledAfter) << c.halfBefore;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Sagittal), c.halfAfter) << c.halfBefore;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Axial), 2);
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Coronal), 2);
    }
}

TEST(ThickSlabSpinBox, OddCountsWithinThreeToFiftyOneForTheActivePlaneOnly) {
    struct Case {
        int value;
        int shown;
        int half;
    };
    // An even value goes up to the next odd count: 8 halves to 4, shown as 2 * 4 + 1 = 9. The half
    // count stays within 1 to 25, so -7 gives 3 and 100 gives 51.
    for (const Case& c : {Case{8, 9, 4}, Case{4, 5, 2}, Case{50, 51, 25}, Case{1, 3, 1},
                          Case{100, 51, 25}, Case{3, 3, 1}, Case{-7, 3, 1}}) {
        MprViews views;
        views.state.setActivePlane(MprPlane::Coronal);
        EXPECT_EQ(SetSlabThicknessFromSpinBox(views.state, c.value), c.shown) << c.value;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Coronal), c.half) << c.value;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Axial), 2) << c.value;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Sagittal), 2) << c.value;
        EXPECT_FALSE(views.state.slabEnabled()) << "the spin box never switches the slab on";
    }
}

TEST(ThickSlabDrag, OneHalfSlicePerSliceSpacingDragged) {
    struct Case {
        double spacings;  // drag distance in slice spacings as seen in the dragging view
        bool enabled;
        int half;
    };
    for (const double ratio : {1.0, 2.0}) {
        for (const Case& c : {Case{0.6, false, 0}, Case{3.7, true, 3}, Case{-3.7, true, 3},
                              Case{1.0, true, 1}, Case{80.0, true, 25}}) {
            MprViews views;
            views.state.applyCrosshairPosition(views.geometry.centre());
            // Switched on first, so that the 0.6 case shows a drag below one spacing turning the
            // slab off.
            views.state.setSlabEnabled(true);
            // The axial slab dragged in the coronal view.
            const img::SliceRenderer& coronal = views.renderer(MprPlane::Coronal);
            const double spacing = views.state.sliceSpacingMm(MprPlane::Axial);
            const img::Vec3 normal = views.renderer(MprPlane::Axial).currentPlane().normal();
            // One axial slice as the coronal view draws it, from the crosshair to the point one
            // spacing along the axial normal; the drag is counted in this unit.
            const double displayPerSlice =
                test::Distance(coronal.worldToDisplay(views.state.crosshair()),
                               coronal.worldToDisplay(views.state.crosshair() + normal * spacing));
            // 3.7 spacings at ratio 2 pass 1.85 slice distances; times 2 that is 3.7 again, cut to
            // 3 half-slices, not rounded to 4. The sign is dropped, and 80 stops at 25.
            const double logical = c.spacings * displayPerSlice / ratio;
            AdjustSlabFromDrag(views.state, MprPlane::Axial, logical, &coronal, ratio);
            EXPECT_EQ(views.state.slabEnabled(), c.enabled) << c.spacings << " at " << ratio;
            EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Axial), c.half) << c.spacings;
            EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Sagittal), 2);
        }
    }
}

TEST(ThickSlabDrag, WithoutARendererNothingChanges) {
    MprViews views;
    views.state.applyCrosshairPosition(views.geometry.centre());
    // Without a renderer there is no slice distance to measure the drag by, so the call returns
    // false.
    EXPECT_FALSE(AdjustSlabFromDrag(views.state, MprPlane::Axial, 500.0, nullptr, 1.0));
    EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Axial), 2);
    EXPECT_FALSE(views.state.slabEnabled());
}

TEST(ThickSlabProperties, OnlyTheMprViewsRenderTheSlab) {
    struct Case {
        ViewMode mode;
        bool enabled;
        int method;
    };
    for (const Case& c : {Case{ViewMode::Mpr, true, 5}, Case{ViewMode::Mpr, false, 0},
                          Case{ViewMode::TwoD, true, 0}, Case{ViewMode::None, true, 0}}) {
        MprViews views;
        views.state.setSlabEnabled(c.enabled);
        // Differs from the 1 a fresh state gives, so a 5 on the nodes must come from the state.
        views.state.setSlabMethod(5);
        views.state.setSlabHalfSlices(MprPlane::Coronal, 7);
        ApplyThickSlabToViews(views.state, c.mode);
        for (const MprPlane plane : kMprPlanes) {
            const img::DataNode& node = *views.renderer(plane).currentWorldPlaneGeometryNode();
            EXPECT_EQ(node.get<int>(img::SliceRenderer::kThickSlices), c.method);
            EXPECT_EQ(node.get<bool>(img::SliceRenderer::kThickSlicesShowArea), c.method != 0);
            // The count is written even where no slab is drawn; the method, 0 or not, tells the
            // two apart.
            EXPECT_EQ(node.get<int>(img::SliceRenderer::kThickSlicesNum),
                      plane == MprPlane::Coronal ? 7 : 2);
        }
    }
}

// Zero half-slices is the single slice: the plane node's count of at least one must not turn
// it into a slab of three.
TEST(ThickSlabProperties, ZeroHalfSlicesRendersTheSingleSlice) {
    MprViews views;
    views.state.setSlabEnabled(true);
    views.state.setSlabHalfSlices(MprPlane::Axial, 0);
    ApplyThickSlabToViews(views.state, ViewMode::Mpr);
    const img::DataNode& axial = *views.renderer(MprPlane::Axial).currentWorldPlaneGeometryNode();
    EXPECT_EQ(axial.get<int>(img::SliceRenderer::kThickSlices), 0);
    // The node gets 1 although the state holds 0, so the method 0 above is what keeps this a
    // single slice.
    EXPECT_EQ(axial.get<int>(img::SliceRenderer::kThickSlicesNum), 1);
    EXPECT_EQ(axial.get<bool>(img::SliceRenderer::kThickSlicesShowArea), false);
    // The coronal plane still has its 2 half-slices and keeps its method: a zero count turns the
    // slab off for its own plane only.
    const img::DataNode& coronal =
        *views.renderer(MprPlane::Coronal).currentWorldPlaneGeometryNode();
    EXPECT_EQ(coronal.get<int>(img::SliceRenderer::kThickSlices), 1);
}

TEST(ThickSlabTexts, LabelAndStatusNameTheActivePlanesOddCount) {
    MprViews views;
    EXPECT_EQ(ThickSlabLabelText(views.state), "Single slice");
    EXPECT_EQ(ThickSlabToggleStatusText(views.state), "MPR thick slab disabled");
    views.state.setSlabEnabled(true);
    EXPECT_EQ(ThickSlabLabelText(views.state), "Thick slab: 5 slices");
    views.state.setActivePlane(MprPlane::Sagittal);
    views.state.setSlabHalfSlices(MprPlane::Sagittal, 25);
    EXPECT_EQ(ThickSlabLabelText(views.state), "Thick slab: 51 slices");
    EXPECT_EQ(ThickSlabToggleStatusText(views.state),
              "MPR thick slab enabled (51 slices on Sagittal)");
    // Sagittal's 25 stays with Sagittal; Coronal reads its own 2, hence 5 slices.
    views.state.setActivePlane(MprPlane::Coronal);
    EXPECT_EQ(ThickSlabToggleStatusText(views.state),
              "MPR thick slab enabled (5 slices on Coronal)");
}

}  // namespace
}  // namespace velk
