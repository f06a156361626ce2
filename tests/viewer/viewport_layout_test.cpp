/*
 * Tests the value types behind the viewport arrangement: layout labels, the mapping between slots
 * and planes, the maximise state, the mask for each view mode and the properties of each plane. In
 * the state tests, asking for the layout after a toggle only returns an answer, and it is apply
 * that records a layout and its primary slot. Several tests cast numbers outside an enum to pin
 * the fallback value.
 */
#include "viewer/state/ViewportLayout.h"
#include "viewer/state/ViewportLayoutState.h"
#include "viewer/viewports/MprViewProperties.h"
#include "viewer/viewports/ViewportMask.h"

#include <gtest/gtest.h>

#include <tuple>

namespace velk {
namespace {

TEST(ViewportLayout, ShortLabels) {
    EXPECT_EQ(ViewportLayoutLabel(ViewportLayout::Quad), "2x2");
    EXPECT_EQ(ViewportLayoutLabel(ViewportLayout::Single), "1x1");
    EXPECT_EQ(ViewportLayoutLabel(ViewportLayout::SideBySide), "1x2");
    EXPECT_EQ(ViewportLayoutLabel(ViewportLayout::PrimaryPlusThree), "1+3");
    // A value outside the enum gets the label of Quad.
    EXPECT_EQ(ViewportLayoutLabel(static_cast<ViewportLayout>(7)), "2x2");
}

TEST(ViewportLayout, SlotsAndPlanesConvertByValue) {
    // Slots and planes must keep the same numbers for the three planes; renumbering one enum alone
    // breaks this.
    for (const MprPlane plane : kMprPlanes) {
        EXPECT_EQ(static_cast<int>(ViewportSlotOf(plane)), static_cast<int>(plane));
        EXPECT_EQ(MprPlaneOf(ViewportSlotOf(plane)), plane);
    }
    // The 3D slot has no plane of its own, so it falls back to axial, as does an unknown slot.
    EXPECT_EQ(MprPlaneOf(ViewportSlot::Volume3D), MprPlane::Axial);
    EXPECT_EQ(MprPlaneOf(static_cast<ViewportSlot>(12)), MprPlane::Axial);
}

TEST(ViewportLayoutState, MaximiseAndRestoreKeepThePlaneAsPrimary) {
    ViewportLayoutState state;
    EXPECT_EQ(state.layoutAfterMaximiseToggle(ViewportSlot::Coronal), ViewportLayout::Single);
    state.apply(ViewportLayout::Single, ViewportSlot::Coronal);
    // Being maximised takes both the Single layout and the slot being the primary, so axial is not
    // maximised although the layout is Single.
    EXPECT_TRUE(state.isMaximised(ViewportSlot::Coronal));
    EXPECT_FALSE(state.isMaximised(ViewportSlot::Axial));
    // Restoring the maximised view goes back to Quad, with coronal as the primary.
    EXPECT_EQ(state.layoutAfterMaximiseToggle(ViewportSlot::Coronal), ViewportLayout::Quad);
    // Another view is not maximised: its toggle maximises it.
    EXPECT_EQ(state.layoutAfterMaximiseToggle(ViewportSlot::Sagittal), ViewportLayout::Single);
}

TEST(ViewportLayoutState, RestoreReturnsToTheLastMultiViewLayout) {
    ViewportLayoutState state;
    state.apply(ViewportLayout::PrimaryPlusThree, ViewportSlot::Axial);
    state.apply(ViewportLayout::Single, ViewportSlot::Sagittal);
    // Applying Single leaves the remembered layout alone; otherwise restoring would lead back to
    // Single. Here 1+3 survives the maximise and is what the toggle returns.
    EXPECT_EQ(state.lastMultiViewLayout, ViewportLayout::PrimaryPlusThree);
    EXPECT_EQ(state.layoutAfterMaximiseToggle(ViewportSlot::Sagittal),
              ViewportLayout::PrimaryPlusThree);
    // Leaving Single for another multi-view layout replaces the remembered one, so 1+3 is
    // forgotten.
    state.apply(ViewportLayout::SideBySide, ViewportSlot::Sagittal);
    EXPECT_EQ(state.lastMultiViewLayout, ViewportLayout::SideBySide);
}

TEST(ViewportMask, ByViewMode) {
    EXPECT_EQ(ViewportMaskForMode(ViewMode::Mpr),
              (ViewportMask{true, true, true, true, true, false}));
    EXPECT_EQ(ViewportMaskForMode(ViewMode::TwoD),
              (ViewportMask{true, false, false, false, false, true}));
    // None and an unknown mode both give the default mask.
    EXPECT_EQ(ViewportMaskForMode(ViewMode::None), ViewportMask{});
    EXPECT_EQ(ViewportMaskForMode(static_cast<ViewMode>(5)), ViewportMask{});
}

TEST(MprViewProperties, PlaneTable) {
    // The imaging layer numbers sagittal 1 and coronal 2: the direction goes by name.
    const std::tuple<MprPlane, const char*, img::ViewDirection, QColor> cases[] = {
        {MprPlane::Axial, "Axial", img::ViewDirection::Axial, QColor::fromRgbF(0.25, 0.84, 0.96)},
        {MprPlane::Coronal, "Coronal", img::ViewDirection::Coronal,
         QColor::fromRgbF(0.98, 0.75, 0.19)},
        {MprPlane::Sagittal, "Sagittal", img::ViewDirection::Sagittal,
         QColor::fromRgbF(0.45, 0.87, 0.53)},
    };
    for (const auto& [plane, name, direction, decoration] : cases) {
        const MprViewProperties& p = MprViewPropertiesOf(plane);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(p.name, name);
        EXPECT_EQ(p.direction, direction);
        // QColor equality is exact on the stored components, so a slightly changed fraction in the
        // table can fail here.
        EXPECT_EQ(p.decorationColour, decoration);
    }
    // An unknown plane gets the axial row.
    EXPECT_STREQ(MprViewPropertiesOf(static_cast<MprPlane>(7)).name, "Axial");
}

}  // namespace
}  // namespace velk
