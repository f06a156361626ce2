#pragma once

// The phantom study open in MPR in a real window, with pointer and wheel input given through
// the window as a person gives it, and what the three views and their guide overlays show.

#include "WindowTestSupport.h"

#include "imaging/views/SliceView.h"
#include "viewer/mpr/PlaneVectorGeometry.h"
#include "viewer/overlay/GuideGeometry.h"
#include "viewer/overlay/GuideOverlayUpdate.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include "testsupport/QueuedWork.h"

#include <QRegularExpression>
#include <QWheelEvent>

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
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
        OpenStudyAAndWait();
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
    // Where a rotation handle of a guide sits in the view: on guide A's side of its direction,
    // or (side -1) opposite.
    QPointF RotationHandleOf(const char* view, GuideHoverAxis guide = GuideHoverAxis::GuideA,
                             double side = 1.0) const {
        const GuideOverlayModel& model = ModelOf(view);
        const QPointF& axis = guide == GuideHoverAxis::GuideA ? model.guideAxisA : model.guideAxisB;
        return model.centre +
               side * GuideHandleDistances(model.centre, axis, OverlayOf(view).size()).inner * axis;
    }
    // Drags a rotation handle about the crossing by degrees, clockwise on the screen for a
    // positive angle, in steps of 5 degrees; the Rotate tool must be on.
    void TurnGuides(const char* view, const QPointF& handle, double degrees) {
        const QPointF centre = ModelOf(view).centre;
        const QPointF arm = handle - centre;
        const double radius = std::hypot(arm.x(), arm.y());
        const double start = std::atan2(arm.y(), arm.x());
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(degrees) / 5.0)));
        std::vector<QPointF> path;
        for (int i = 1; i <= steps; ++i) {
            const double angle = start + degrees * i / steps * 3.14159265358979323846 / 180.0;
            path.push_back(centre + radius * QPointF(std::cos(angle), std::sin(angle)));
        }
        Drag(view, handle, path);
        Settle();
    }

    // The crosshair as the bottom-right corner shows it, to a tenth of a millimetre.
    std::optional<img::Vec3> ShownCrosshair() const {
        static const QRegularExpression pattern(
            QStringLiteral("^\\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\\) mm$"));
        const QRegularExpressionMatch match = pattern.match(ModelOf("Axial").cornerTexts[3]);
        if (!match.hasMatch()) return std::nullopt;
        return img::Vec3{match.captured(1).toDouble(), match.captured(2).toDouble(),
                         match.captured(3).toDouble()};
    }

    // The crosshair from what the views show: the axial view shows all of it but its height,
    // which lies in the coronal plane (the planes being orthogonal).
    img::Vec3 ViewedCrosshair() const {
        const img::Vec3 onAxial = CrossingOf("Axial");
        const img::Vec3 up = NormalOf("Axial");
        return onAxial + up * img::dot(up, CrossingOf("Coronal") - onAxial);
    }

    // What must hold whatever the reader did, the first thing that does not, or nothing: the
    // planes orthogonal, every overlay shown, the crosshair inside the volume and where the
    // corner says, each view crossing at it, and each guide along the plane it stands for.
    std::string BrokenMpr(const img::ImageGeometry& volume) const {
        std::ostringstream broken;
        if (!AreMprPlanesOrthogonal(LiveBases(), 1e-6)) return "the planes are not orthogonal";
        for (const char* view : kMprViews) {
            if (!ModelOf(view).active) return std::string(view) + "'s overlay is not active";
        }
        const img::Vec3 crosshair = ViewedCrosshair();
        const std::optional<img::Vec3> shown = ShownCrosshair();
        if (!shown)
            return "no crosshair in the corner: " + ModelOf("Axial").cornerTexts[3].toStdString();
        for (const double difference :
             {shown->x - crosshair.x, shown->y - crosshair.y, shown->z - crosshair.z}) {
            if (std::abs(difference) > 0.05 + 1e-6) {
                broken << "the views cross at (" << crosshair.x << ", " << crosshair.y << ", "
                       << crosshair.z << "), the corner says (" << shown->x << ", " << shown->y
                       << ", " << shown->z << ")";
                return broken.str();
            }
        }
        if (!volume.isInside(crosshair)) {
            broken << "the crosshair (" << crosshair.x << ", " << crosshair.y << ", " << crosshair.z
                   << ") left the volume";
            return broken.str();
        }
        for (const MprPlane plane : kMprPlanes) {
            const char* view = ViewNameOf(plane);
            const GuideOverlayModel& model = ModelOf(view);
            const QPointF screen = WidgetAt(view, crosshair);
            if (std::hypot(screen.x() - model.centre.x(), screen.y() - model.centre.y()) > 0.5) {
                broken << view << " crosses at (" << model.centre.x() << ", " << model.centre.y()
                       << "), the crosshair shows at (" << screen.x() << ", " << screen.y() << ")";
                return broken.str();
            }
            if (!model.guidesShown) continue;
            const auto [planeA, planeB] = GuidePlanesOf(plane);
            for (const auto& [other, axis] :
                 {std::pair{planeA, model.guideAxisA}, std::pair{planeB, model.guideAxisB}}) {
                // Far along the guide, the point still lies in the plane the guide stands for.
                for (const double t : {-150.0, 150.0}) {
                    const img::Vec3 along = WorldAt(view, model.centre + t * axis);
                    const double off = img::dot(NormalOf(ViewNameOf(other)), along - crosshair);
                    if (std::abs(off) > 1e-3) {
                        broken << view << "'s guide of " << ViewNameOf(other) << " runs " << off
                               << " mm off that plane";
                        return broken.str();
                    }
                }
            }
        }
        return {};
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
