#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/views/SliceRenderer.h"
#include "viewer/mpr/MprState.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace velk::test {

// 60 x 50 x 40 voxels of 0.4 x 0.3 x 0.5 mm, tilted by 8 degrees about the patient's left-right
// axis, so that the spacing along an oblique normal changes as the planes turn.
inline img::ImageGeometry TiltedAnisotropicBox() {
    const double tilt = 8.0 * std::numbers::pi / 180.0;
    const img::Mat3 direction{
        {1, 0, 0}, {0, std::cos(tilt), std::sin(tilt)}, {0, -std::sin(tilt), std::cos(tilt)}};
    return img::ImageGeometry({-12, 30, -7}, direction, {0.4, 0.3, 0.5}, {60, 50, 40});
}

// The axial, coronal and sagittal renderers of one window on a box, with viewports of
// different shapes, driven by one MprState that reports every change it makes.
struct MprViews {
    static constexpr std::array<img::ViewDirection, 3> kDirections{
        img::ViewDirection::Axial, img::ViewDirection::Coronal, img::ViewDirection::Sagittal};
    static constexpr std::array<img::Vec2, 3> kViewports{img::Vec2{320, 240}, img::Vec2{256, 256},
                                                         img::Vec2{200, 300}};

    explicit MprViews(const img::ImageGeometry& box = TiltedAnisotropicBox()) : geometry(box) {
        for (const MprPlane plane : kMprPlanes) {
            img::SliceRenderer& r = renderer(plane);
            r.navigator().setInputGeometry(geometry);
            r.navigator().setViewDirection(kDirections[MprPlaneIndex(plane)]);
            r.navigator().update();
            r.camera().setViewportSize(kViewports[MprPlaneIndex(plane)].x,
                                       kViewports[MprPlaneIndex(plane)].y);
            r.camera().fit(r.currentPlane());
            state.setView(plane, &r);
        }
        state.setImageGeometry(geometry);
        reporting = state.subscribe([this](MprChanges changes) { reported.push_back(changes); });
    }

    img::SliceRenderer& renderer(MprPlane plane) { return renderers[MprPlaneIndex(plane)]; }
    // Where the crosshair shows in a view, in device pixels.
    img::Vec2 screenPoint(MprPlane plane) const {
        return renderers[MprPlaneIndex(plane)].worldToDisplay(state.crosshair());
    }
    // The in-plane axes the views show right now.
    MprPlaneBases liveBases() const {
        MprPlaneBases bases;
        for (int p = 0; p < 3; ++p) {
            const img::PlaneGeometry plane = renderers[p].currentPlane();
            bases[p] = {plane.u(), plane.v()};
        }
        return bases;
    }
    // Centres the crosshair off the box centre and zooms every view by factor about a point
    // beside it, so that each view is zoomed and panned away from its fit.
    void zoomOffCentre(double factor) {
        state.applyCrosshairPosition(geometry.indexToWorld({21.3, 17.8, 12.4}));
        for (const MprPlane plane : kMprPlanes) {
            renderer(plane).camera().zoomAbout(factor, screenPoint(plane) + img::Vec2{15, -10});
        }
        reported.clear();
    }

    img::ImageGeometry geometry;
    std::array<img::SliceRenderer, 3> renderers;
    MprState state;
    std::vector<MprChanges> reported;
    img::Subscription reporting;
};

inline double Distance(const img::Vec2& a, const img::Vec2& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace velk::test
