/*
 * These tests check the thick-slab settings of MprState: switching, method, slice counts per
 * plane, and the widths derived from them in millimetres and in pixels. A count is stored as the
 * slices on each side of the middle one, so n stands for 2n + 1 slices. Setters report a change
 * only when the stored value really changes, which the tests read from the fixture's report list.
 */
#include "viewer/mpr/MprState.h"

#include "mpr_views_fixture.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

using test::MprViews;

TEST(MprSlab, StartsOffAsMaximumOfFiveSlicesPerPlane) {
    const MprState state;
    EXPECT_FALSE(state.slabEnabled());
    EXPECT_EQ(state.slabMethod(), 1u);
    // Two slices on each side and the middle one make 2 * 2 + 1 = 5.
    EXPECT_EQ(state.slabHalfSlices(), (MprState::SlabHalfSlices{2, 2, 2}));
}

TEST(MprSlab, HalfSlicesAreClampedPerPlane) {
    struct Case {
        int requested;
        std::int32_t stored;
        bool changed;
    };
    MprViews views;
    // The cases run in order on one state, so each result depends on the one before: 26 is cut to
    // 25 and changes the 7, then 1000 is also cut to 25 and changes nothing.
    for (const Case& c :
         {Case{7, 7, true}, Case{7, 7, false}, Case{26, 25, true}, Case{1000, 25, false},
          Case{-3, 0, true}, Case{0, 0, false}, Case{25, 25, true}}) {
        EXPECT_EQ(views.state.setSlabHalfSlices(MprPlane::Coronal, c.requested), c.changed)
            << c.requested;
        EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Coronal), c.stored) << c.requested;
    }
    EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Axial), 2);
    EXPECT_EQ(views.state.slabHalfSlices(MprPlane::Sagittal), 2);
    // One report for each of the four cases marked as changed.
    EXPECT_EQ(views.reported, std::vector<MprChanges>(4, MprChange::Slab));
}

TEST(MprSlab, AStoredViewStateIsTakenAsItIs) {
    MprViews views;
    // Unlike setSlabHalfSlices, restoring does not limit the count to 25, so 512 is kept.
    views.state.restoreSlab(true, {512, 0, 3});
    EXPECT_TRUE(views.state.slabEnabled());
    EXPECT_EQ(views.state.slabHalfSlices(), (MprState::SlabHalfSlices{512, 0, 3}));
    views.state.restoreSlab(true, {512, 0, 3});
    views.state.setSlabMethod(5);
    views.state.setSlabMethod(5);
    views.state.setSlabEnabled(false);
    EXPECT_EQ(views.state.slabMethod(), 5u);
    // The first restore, the first method change and switching off give three reports; the two
    // repeated calls give none.
    EXPECT_EQ(views.reported, std::vector<MprChanges>(3, MprChange::Slab));
}

TEST(MprSlab, HalfWidthIsHalfTheOddSliceCount) {
    MprViews views;
    views.state.applyCrosshairPosition(views.geometry.centre());
    EXPECT_EQ(views.state.slabHalfWidthMm(MprPlane::Coronal), 0.0);  // slab off
    views.state.setSlabEnabled(true);
    // Two slices on each side give a half-width of 2.5 spacings: 0.75 mm at 0.3 mm and 1.25 mm at
    // 0.5 mm.
    EXPECT_NEAR(views.state.slabHalfWidthMm(MprPlane::Coronal), 2.5 * 0.3, 1e-12);
    EXPECT_NEAR(views.state.slabHalfWidthMm(MprPlane::Axial), 2.5 * 0.5, 1e-12);
    // A single slice counts as no slab, so the result is 0 and not half a spacing.
    views.state.setSlabHalfSlices(MprPlane::Coronal, 0);
    EXPECT_EQ(views.state.slabHalfWidthMm(MprPlane::Coronal), 0.0);
    views.state.setImageGeometry(std::nullopt);
    EXPECT_EQ(views.state.slabHalfWidthMm(MprPlane::Axial), 0.0);
}

// The coronal slab seen in the axial view: its normal lies in the axial plane, so the band is
// the half-width times the zoom, in logical pixels.
TEST(MprSlab, HalfWidthInPixelsOfAnotherView) {
    MprViews views;
    views.zoomOffCentre(4.0);
    views.state.setSlabEnabled(true);
    views.state.setSlabHalfSlices(MprPlane::Coronal, 3);
    const img::SliceRenderer& axial = views.renderer(MprPlane::Axial);
    const double devicePixels = 3.5 * 0.3 * axial.camera().zoom();
    struct Case {
        double ratio;
        double pixels;
    };
    // The ratio turns device pixels into logical ones, so 2 halves the width. Zero and negative
    // ratios are treated as 1, which avoids a division by zero.
    for (const Case& c : {Case{1.0, devicePixels}, Case{2.0, devicePixels / 2},
                          Case{0.0, devicePixels}, Case{-1.0, devicePixels}}) {
        EXPECT_NEAR(views.state.slabHalfWidthPixels(MprPlane::Coronal, axial, c.ratio), c.pixels,
                    1e-9)
            << c.ratio;
    }
    // A view's own slab runs along its line of sight.
    EXPECT_NEAR(views.state.slabHalfWidthPixels(MprPlane::Axial, axial, 1.0), 0.0, 1e-9);
    views.state.setSlabEnabled(false);
    EXPECT_EQ(views.state.slabHalfWidthPixels(MprPlane::Coronal, axial, 1.0), 0.0);
}

}  // namespace
}  // namespace velk
