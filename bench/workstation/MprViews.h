#pragma once

#include <QPoint>
#include <QPointF>

#include <array>

#include "imaging/core/Camera2D.h"
#include "imaging/core/PlaneGeometry.h"

class QWidget;

namespace velk {
class MainWindow;
class MprGuideOverlay;
namespace img {
class SliceView;
class SliceViewWidget;
}  // namespace img
}  // namespace velk

namespace velk::bench {

// One MPR view of the main window as the bench drives it: the frame pointer input arrives in,
// the render window that paints the picture and the guide overlay over it.
struct MprView {
    img::SliceViewWidget* frame = nullptr;
    img::SliceView* picture = nullptr;
    MprGuideOverlay* overlay = nullptr;
};

// Axial, coronal, sagittal.
using MprViews = std::array<MprView, 3>;

// What a view shows: its plane and its camera (viewport size, centre, zoom).
struct ViewShot {
    img::PlaneGeometry plane;
    img::Camera2D camera;
};
using ViewShots = std::array<ViewShot, 3>;

inline constexpr int kWindowWidth = 1600;
inline constexpr int kWindowHeight = 1000;

// Gives the window the bench's size, lets it lay out and paint, and returns its MPR views;
// throws when it has none.
MprViews PrepareMprViews(MainWindow& window);
ViewShots ShotsOf(const MprViews& views);

// Pointer input as a person gives it: through the window, at a point of a view's frame.
void PressAt(QWidget& window, const MprView& view, const QPointF& at);
// A move with the buttons QTest holds since its last press or release.
void MoveTo(QWidget& window, const MprView& view, const QPointF& at);
void ReleaseAt(QWidget& window, const MprView& view, const QPointF& at);

// Lets timers and posted work of the last input run out before the next is measured.
void LetWindowSettle();

}  // namespace velk::bench
