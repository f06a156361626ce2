/*
 * Looks up the window's three MPR views by object name and turns points of a view's frame into
 * mouse events on the window. PrepareMprViews comes first: the records it returns hold the
 * pointers that the other calls work on. Those pointers are borrowed, so they are good only while
 * the window's widgets live.
 */
#include "MprViews.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>

#include <stdexcept>

#include "EventLoopWait.h"
#include "imaging/views/SliceView.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "workstation/window/MainWindow.h"

namespace velk::bench {

namespace {

MprView FindView(MainWindow& window, const char* name) {
    MprView view;
    view.frame = window.findChild<img::SliceViewWidget*>(QString::fromLatin1(name));
    if (view.frame == nullptr) throw std::runtime_error(std::string("no view ") + name);
    view.picture = view.frame->renderWindow();
    // The overlay has no meta-object of its own, so findChild cannot tell it from a QWidget.
    for (QWidget* child : view.frame->findChildren<QWidget*>())
        if (auto* overlay = dynamic_cast<MprGuideOverlay*>(child)) view.overlay = overlay;
    if (view.overlay == nullptr) throw std::runtime_error(std::string("no overlay on ") + name);
    return view;
}

QPoint InWindow(QWidget& window, const MprView& view, const QPointF& at) {
    // mapTo needs the frame to be a descendant of the window. toPoint rounds to whole pixels, so
    // two points less than a pixel apart can land on the same one.
    return view.frame->mapTo(&window, at.toPoint());
}

}  // namespace

MprViews PrepareMprViews(MainWindow& window) {
    // A window that already has the size skips the wait, so a second bench on the same window
    // prepares at once.
    if (window.size() != QSize(kWindowWidth, kWindowHeight)) {
        window.resize(kWindowWidth, kWindowHeight);
        WaitMs(1000);
    }
    return {FindView(window, "Axial"), FindView(window, "Coronal"), FindView(window, "Sagittal")};
}

ViewShots ShotsOf(const MprViews& views) {
    ViewShots shots;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const img::SliceRenderer& renderer = views[i].picture->renderer();
        shots[i] = {renderer.currentPlane(), renderer.camera()};
    }
    return shots;
}

void PressAt(QWidget& window, const MprView& view, const QPointF& at) {
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, InWindow(window, view, at));
}

void MoveTo(QWidget& window, const MprView& view, const QPointF& at) {
    QTest::mouseMove(window.windowHandle(), InWindow(window, view, at));
}

void ReleaseAt(QWidget& window, const MprView& view, const QPointF& at) {
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, InWindow(window, view, at));
}

void LetWindowSettle() {
    // Pending layout requests are delivered first, so that the paints they cause fall inside the
    // wait below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    WaitMs(40);
}

}  // namespace velk::bench
