#pragma once

// The phantom study open in MPR in a real window, with pointer and wheel input given through
// the window as a person gives it, and what the three views and their guide overlays show.

#include "WindowTestSupport.h"

#include "imaging/views/SliceView.h"
#include "viewer/PlaneVectorGeometry.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include <QWheelEvent>

#include <stdexcept>
#include <vector>

namespace velk::test {

inline constexpr const char* kMprViews[] = {"Axial", "Coronal", "Sagittal"};

inline const char* ViewNameOf(MprPlane plane) {
    return kMprViews[MprPlaneIndex(plane)];
}

class MprWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (IsSkipped()) return;
        OpenStudyA();
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()))
            << Status().toStdString();
        Settle();
        Settle();
    }

    // The overlay has no meta-object of its own, so findChild cannot tell it from a QWidget.
    MprGuideOverlay& OverlayOf(const char* view) const {
        for (QWidget* child : View(view).findChildren<QWidget*>()) {
            if (auto* overlay = dynamic_cast<MprGuideOverlay*>(child)) return *overlay;
        }
        throw std::logic_error("the view has no guide overlay");
    }
    const GuideOverlayModel& ModelOf(const char* view) const { return OverlayOf(view).model(); }
    // The world point under a point of the view's widget, and back.
    img::Vec3 WorldAt(const char* view, const QPointF& at) const {
        const img::SliceView& picture = *View(view).renderWindow();
        return picture.widgetToWorld(picture.mapFrom(&View(view), at));
    }
    QPointF WidgetAt(const char* view, const img::Vec3& world) const {
        const img::SliceView& picture = *View(view).renderWindow();
        return picture.mapTo(&View(view), picture.worldToWidget(world));
    }
    img::Vec3 CrossingOf(const char* view) const { return WorldAt(view, ModelOf(view).centre); }
    img::PlaneGeometry PlaneOf(const char* view) const {
        return *View(view).sliceNavigationController().currentPlane();
    }
    img::Vec3 NormalOf(const char* view) const { return NormalizeVec3(PlaneOf(view).normal()); }
    int SliceOf(const char* view) const {
        return View(view).sliceNavigationController().stepper().pos();
    }
    int SliceCountOf(const char* view) const {
        return View(view).sliceNavigationController().stepper().steps();
    }
    // The in-plane axes the three views show right now.
    MprPlaneBases LiveBases() const {
        MprPlaneBases bases;
        for (const MprPlane plane : kMprPlanes) {
            const img::PlaneGeometry geometry = PlaneOf(ViewNameOf(plane));
            bases[MprPlaneIndex(plane)] = {NormalizeVec3(geometry.u()),
                                           NormalizeVec3(geometry.v())};
        }
        return bases;
    }

    QWindow* Window() const { return window_->windowHandle(); }
    QPoint InWindow(const char* view, QPointF at) const {
        return View(view).mapTo(window_.get(), at.toPoint());
    }
    void Drag(const char* view, QPointF from, const std::vector<QPointF>& through,
              Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mousePress(Window(), button, modifiers, InWindow(view, from));
        Settle();
        for (const QPointF& at : through) {
            QTest::mouseEvent(QTest::MouseMove, Window(), button, modifiers, InWindow(view, at));
            Settle();
        }
        QTest::mouseRelease(Window(), button, modifiers, InWindow(view, through.back()));
        Settle();
    }
    void Wheel(const char* view, QPointF at, int units, Qt::KeyboardModifiers modifiers = {}) {
        const QPointF inWindow = InWindow(view, at);
        QWheelEvent event(inWindow, Window()->mapToGlobal(inWindow.toPoint()), QPoint(),
                          QPoint(0, units), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Window(), &event);
        Settle();
    }
    // Where a rotation handle of guide A sits in the view.
    QPointF RotationHandleOf(const char* view) const {
        const GuideOverlayModel& model = ModelOf(view);
        return model.centre +
               GuideHandleDistances(model.centre, model.guideAxisA, OverlayOf(view).size()).inner *
                   model.guideAxisA;
    }

    void ExpectAllCrossingsAt(const img::Vec3& point, double toleranceMm) const {
        for (const char* view : kMprViews) {
            const img::Vec3 crossing = CrossingOf(view);
            EXPECT_LT(img::norm(crossing - point), toleranceMm)
                << view << " crosses at (" << crossing.x << ", " << crossing.y << ", " << crossing.z
                << ")";
        }
    }
};

}  // namespace velk::test
