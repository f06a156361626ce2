/*
 * Builds a small synthetic CT-like volume and a window that shows it in three MPR views, then
 * drives that window with simulated mouse and wheel input. One MprState connects the parts: a
 * change to it runs the subscribed callback, which refills the overlays and asks for a repaint.
 * The tool mode lives outside that state, in the shared inputs, so setting it refreshes the
 * overlays directly. The input helpers turn a view's pixels into host window pixels, send the
 * event and let the event loop settle, so a test can read the models straight after a call.
 */
#pragma once

#include "imaging/core/DataStorage.h"
#include "imaging/core/LevelWindowManager.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "reslice_fixtures.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/tools/ToolStackSetup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstdlib>

namespace velk::test {

// The ratio this run's screen has: 1, or what the ratio-2 run sets up with QT_SCALE_FACTOR.
inline double ExpectedRatio() {
    // Only an unset variable gives 1; text that is no number gives 0, because atof reports no
    // error.
    const char* value = std::getenv("VELK_TEST_DEVICE_PIXEL_RATIO");
    return value != nullptr ? std::atof(value) : 1.0;
}

// 40 x 32 x 24 voxels of 0.6 x 0.75 x 1 mm (a 24 mm cube): grey rising along x, a bright ball
// off the centre.
inline img::ImagePtr OverlayVolume() {
    const img::ImageGeometry geometry({-12, -12, -12}, img::Mat3::identity(), {0.6, 0.75, 1.0},
                                      {40, 32, 24});
    return img::test::MakeImage(img::PixelType::Int16, geometry, [](int i, int j, int k) {
        // The ball's centre lies where all three terms are zero: 6, 10 and 12 mm from voxel 0, so
        // i = 10 of 40 and k = 12 of 24. The background reaches at most 40 + 3 * 39 = 157, so the
        // ball's 240 stands out everywhere.
        const double x = i * 0.6 - 6, y = j * 0.75 - 10, z = k * 1.0 - 12;
        return std::hypot(x, y, z) < 5 ? 240 : 40 + 3 * i;
    });
}

// The three MPR views of one window side by side, each with its guide overlay and the tool
// stack of a tool mode, driven by one MprState whose every change refreshes the overlays, as
// the window does.
struct OverlayViews {
    static constexpr std::array<img::ViewDirection, 3> kDirections{
        img::ViewDirection::Axial, img::ViewDirection::Coronal, img::ViewDirection::Sagittal};

    explicit OverlayViews(int viewWidth = 300, int viewHeight = 240,
                          img::ImagePtr volume = OverlayVolume(),
                          img::LevelWindow shown = img::LevelWindow(127.5, 255))
        : image(std::move(volume)), width(viewWidth), height(viewHeight) {
        inputs.viewMode = ViewMode::Mpr;
        inputs.levelWindow = shown;
        // The node has its image and level window before it enters the storage, on which both
        // managers are already built.
        node->setImage(image);
        node->setProperty("levelwindow", shown);
        storage.add(node);
        for (const MprPlane plane : kMprPlanes) {
            const int p = MprPlaneIndex(plane);
            widgets[p] = new img::SliceViewWidget(QStringLiteral("view%1").arg(p), &host);
            // At the default width the views start at x = 0, 300 and 600 of a 900 pixel host.
            widgets[p]->setGeometry(p * width, 0, width, height);
            view(plane)->renderer().navigator().setViewDirection(kDirections[p]);
            rendering.addRenderWindow(view(plane));
            overlays[p] = new MprGuideOverlay(*widgets[p]);
            const auto [a, b] = GuidePlanesOf(plane);
            overlays[p]->model().colourA = GuideColourOf(a);
            overlays[p]->model().colourB = GuideColourOf(b);
            state.setView(plane, &view(plane)->renderer());
        }
        coordinator.setViews(view(MprPlane::Axial), view(MprPlane::Coronal),
                             view(MprPlane::Sagittal));
        host.resize(3 * width, height);
        host.show();
        // A fatal ASSERT cannot be used in a constructor, so a window that never appears is
        // recorded as a failure and the set-up goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        rendering.initializeViews(image->geometry(), true);
        state.setImageGeometry(image->geometry());
        // Subscribed after the geometry is set, so the first overlay refresh is the one in
        // setToolMode, and the crosshair placement below is the first to come through the state.
        refreshing = state.subscribe([this](MprChanges) {
            refresh();
            rendering.requestUpdateAll();
        });
        setToolMode(ToolMode::Crosshair);
        // On a voxel centre, so that slice steps land on slices.
        state.applyCrosshairPosition(image->geometry().indexToWorld(
            image->geometry().worldToIndex(image->geometry().centre()) + img::Vec3{0.5, 0.5, 0.5}));
        state.captureMprOrthogonalBaseline();
        settle();
    }

    img::SliceView* view(MprPlane plane) const {
        return widgets[MprPlaneIndex(plane)]->renderWindow();
    }
    img::SliceViewWidget& widget(MprPlane plane) const { return *widgets[MprPlaneIndex(plane)]; }
    MprGuideOverlay& overlay(MprPlane plane) const { return *overlays[MprPlaneIndex(plane)]; }
    GuideOverlayTool& tool(MprPlane plane) const { return overlay(plane).tool(); }
    const GuideOverlayModel& model(MprPlane plane) const { return overlay(plane).model(); }

    void setToolMode(ToolMode mode) {
        inputs.toolMode = mode;
        for (const MprPlane plane : kMprPlanes) {
            SetUpToolStack(widget(plane), mode, coordinator, levelWindows);
        }
        refresh();
    }
    // The window's overlay refresh: every overlay from the state and the inputs.
    void refresh() {
        for (const MprPlane plane : kMprPlanes) {
            // Each view gets its own copy, so the shared inputs never keep the plane of the last
            // view refreshed.
            GuideOverlayInputs forPlane = inputs;
            forPlane.plane = plane;
            UpdateViewportOverlay(overlay(plane), state, forPlane);
        }
    }
    // Runs the posted updates and paints.
    static void settle() {
        // Handling one event can post another, such as a repaint after an update request, so a
        // single round might stop too early.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // Pointer input through the window as a person gives it, in a view's widget pixels.
    QWindow* window() const { return host.windowHandle(); }
    // Fractions are rounded before mapping: in the widget of index 1 at the default width, (10.4,
    // 20.6) becomes (10, 21) and then (310, 21).
    QPoint inHost(MprPlane plane, QPointF at) const {
        return widget(plane).mapTo(&host, at.toPoint());
    }
    void press(MprPlane plane, QPointF at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(window(), button, modifiers, inHost(plane, at));
        settle();
    }
    void moveTo(MprPlane plane, QPointF at, Qt::KeyboardModifiers modifiers = {}) {
        // A move names no button of its own; QTest remembers the one pressed before, which makes
        // this a drag between press and release.
        QTest::mouseEvent(QTest::MouseMove, window(), Qt::NoButton, modifiers, inHost(plane, at));
        settle();
    }
    void release(MprPlane plane, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseRelease(window(), button, {}, inHost(plane, at));
        settle();
    }
    void drag(MprPlane plane, QPointF from, QPointF to, int steps = 4,
              Qt::KeyboardModifiers modifiers = {}) {
        press(plane, from, Qt::LeftButton, modifiers);
        // The last move already lands on `to`: from x = 10 to 50 in four steps gives 20, 30, 40
        // and 50. With steps = 0 there is a press and a release but no move.
        for (int s = 1; s <= steps; ++s) {
            moveTo(plane, from + (to - from) * s / steps, modifiers);
        }
        release(plane, to);
    }
    void wheel(MprPlane plane, QPointF at, int units, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF inWindow = inHost(plane, at);
        // The units go in as the angle delta, in eighths of a degree, so 120 is one notch of a
        // common wheel.
        QWheelEvent event(inWindow, host.mapToGlobal(inWindow), QPoint(), QPoint(0, units),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &event);
        settle();
    }

    img::ImagePtr image;
    int width;
    int height;
    img::DataStorage storage;
    img::DataNodePtr node = std::make_shared<img::DataNode>("volume");
    // The managers take a reference to the storage, so it must be declared before them: members
    // are built in this order and destroyed in reverse.
    img::LevelWindowManager levelWindows{storage};
    img::RenderingManager rendering{storage};
    ViewCoordinator coordinator;
    MprState state;
    GuideOverlayInputs inputs;
    QWidget host;
    std::array<img::SliceViewWidget*, 3> widgets{};
    std::array<MprGuideOverlay*, 3> overlays{};
    // Declared last and so destroyed first, since its callback captures `this` and uses the state,
    // the overlays and the rendering manager.
    img::Subscription refreshing;
};

}  // namespace velk::test
