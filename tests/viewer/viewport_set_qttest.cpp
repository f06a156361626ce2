/*
 * Builds the real viewport widgets in a shown window on Qt's offscreen platform and checks them as
 * a user would meet them. The fixture connects storage, rendering manager, host window and
 * viewport set, and records each plane passed to the maximise callback. The tests then look at the
 * 3D panel without OpenGL, the plane and name of each view, the grid cells under three layouts,
 * and a double click through the guide overlay. Layout and input take effect through Qt events, so
 * the tests call Settle before they measure or check the result.
 */
#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/ToolStack.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/overlay/MprGuideOverlay.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "viewer/viewports/ViewportGridLayout.h"
#include "viewer/viewports/ViewportGridSpec.h"
#include "viewer/viewports/ViewportSet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <vector>

namespace velk {
namespace {

// Repeats because handling one event can post others: a layout change may lead to a resize, which
// may post further work.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The four viewports in a grid on a shown window, as the workspace builds them.
struct Viewports {
    Viewports()
        : set(host, rendering, IsOpenGlAvailable(),
              [this](MprPlane plane) { maximised.push_back(plane); }) {
        // Constructed with the host as parent, the grid becomes its layout and is deleted with it,
        // so the raw pointer needs no delete.
        grid = new QGridLayout(&host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        ApplyViewportGrid(*grid, set.slotWidgets(),
                          ViewportGridSpec(ViewportLayout::Quad, ViewportSlot::Axial));
        // Wide enough for 1+3 to give its primary three shares of the width.
        host.resize(1600, 800);
        host.show();
        // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        Settle();
    }

    // Row, column, row span and column span of a slot's widget in the grid; all -1 when the
    // grid does not hold it.
    std::array<int, 4> cellOf(ViewportSlot slot) const {
        std::array<int, 4> cell{-1, -1, -1, -1};
        const int index = grid->indexOf(set.slotWidgets()[ViewportSlotIndex(slot)]);
        // indexOf gives -1 for a widget the grid does not hold; the cell then keeps its -1 values.
        if (index >= 0) grid->getItemPosition(index, &cell[0], &cell[1], &cell[2], &cell[3]);
        return cell;
    }

    // The order of these members matters. The manager takes the storage, and the set takes the
    // host, the manager and a callback that fills the list, so the set comes after them all and is
    // destroyed before them.
    img::DataStorage storage;
    img::RenderingManager rendering{storage};
    QWidget host;
    std::vector<MprPlane> maximised;
    ViewportSet set;
    QGridLayout* grid = nullptr;
};

TEST(ViewportSet, WithoutOpenGlThe3DPanelHoldsNoGlWidgetAndSaysSo) {
    // The expectations below hold for the platform without OpenGL, so the test stops at once on
    // another one.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(IsOpenGlAvailable());
    Viewports f;
    VolumePanel& panel = f.set.volumePanel();
    EXPECT_EQ(panel.view(), nullptr);
    // findChildren searches all descendants, so a GL widget nested deep inside a panel would be
    // found too.
    EXPECT_TRUE(f.host.findChildren<QOpenGLWidget*>().isEmpty());
    QWidget* frame = f.set.slotWidgets()[ViewportSlotIndex(ViewportSlot::Volume3D)];
    EXPECT_EQ(frame->objectName(), "volume3DPanel");
    const auto* notice = frame->findChild<QLabel*>("volume3DUnavailable");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), ViewportSet::kNoOpenGlText);
    // Over the room the view would take, below the panel's controls.
    EXPECT_GT(
        notice->geometry().center().y(),
        panel.maximiseButton()->mapTo(frame, QPoint(0, panel.maximiseButton()->height())).y());
    EXPECT_GE(frame->width(), 260);
    EXPECT_EQ(panel.headerLabel()->text(), "No study loaded");
    EXPECT_FALSE(panel.renderingSwitch()->isEnabled());
}

TEST(ViewportSet, EachViewCutsItsOwnPlaneAndIsNamedAfterIt) {
    Viewports f;
    const std::pair<MprPlane, img::ViewDirection> expected[] = {
        {MprPlane::Axial, img::ViewDirection::Axial},
        {MprPlane::Coronal, img::ViewDirection::Coronal},
        {MprPlane::Sagittal, img::ViewDirection::Sagittal}};
    // Indexed by the plane's own index, so the order must be axial, coronal, sagittal.
    const char* names[] = {"Axial", "Coronal", "Sagittal"};
    for (const auto& [plane, direction] : expected) {
        img::SliceViewWidget& view = f.set.view(plane);
        EXPECT_EQ(view.objectName(), names[MprPlaneIndex(plane)]);
        EXPECT_EQ(view.renderWindow()->cornerText(), names[MprPlaneIndex(plane)]);
        EXPECT_EQ(view.sliceNavigationController().viewDirection(), direction);
        EXPECT_GE(view.width(), 260);
        EXPECT_GE(view.height(), 220);
    }
}

TEST(ViewportSet, TheGridPlacesEachSlotAsItsLayoutSays) {
    Viewports f;
    EXPECT_EQ(f.cellOf(ViewportSlot::Axial), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Volume3D), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(f.grid->rowStretch(0), 1);
    EXPECT_EQ(f.grid->columnStretch(1), 1);

    ApplyViewportGrid(*f.grid, f.set.slotWidgets(),
                      ViewportGridSpec(ViewportLayout::PrimaryPlusThree, ViewportSlot::Coronal));
    Settle();
    // The primary fills column 0 over three rows, and the other slots stack in column 1, one to a
    // row.
    EXPECT_EQ(f.cellOf(ViewportSlot::Coronal), (std::array<int, 4>{0, 0, 3, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Axial), (std::array<int, 4>{0, 1, 1, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Sagittal), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Volume3D), (std::array<int, 4>{2, 1, 1, 1}));
    EXPECT_EQ(f.grid->columnStretch(0), 3);
    // The host is 1600 wide with a gap of 2, so shares of 3 to 1 come to about 1198 and 400
    // pixels. Asking only for more than double leaves room for rounding.
    EXPECT_GT(f.set.view(MprPlane::Coronal).width(), 2 * f.set.view(MprPlane::Axial).width());

    ApplyViewportGrid(*f.grid, f.set.slotWidgets(),
                      ViewportGridSpec(ViewportLayout::Single, ViewportSlot::Sagittal));
    Settle();
    EXPECT_EQ(f.grid->count(), 1);
    EXPECT_TRUE(f.set.view(MprPlane::Sagittal).isVisible());
    // Leaving the grid is not enough: a widget taken out of a layout stays a visible child of the
    // host unless it is hidden.
    EXPECT_FALSE(f.set.view(MprPlane::Axial).isVisible());
    EXPECT_FALSE(f.set.volumePanel().isVisible());
    // The row and column used by the earlier layouts must lose their stretch, since QGridLayout
    // gives space to an empty row or column that still has one.
    EXPECT_EQ(f.grid->rowStretch(1), 0);
    EXPECT_EQ(f.grid->columnStretch(1), 0);
}

TEST(ViewportSet, ADoubleClickOnTheGuideOverlaysCrossingReachesTheWindow) {
    Viewports f;
    img::SliceViewWidget& coronal = f.set.view(MprPlane::Coronal);
    // The guide overlay as the crosshair tool shows it: active, taking input, its crossing in
    // the middle of the view, where a press grabs the crosshair.
    auto* overlay = new MprGuideOverlay(coronal);
    overlay->model().active = true;
    overlay->model().takesInput = true;
    overlay->model().interaction = OverlayInteraction::Crosshair;
    overlay->model().centre = QPointF(coronal.rect().center());
    overlay->show();
    Settle();

    // The mouse events go to the host's native window, in its coordinates, so Qt picks the
    // receiving widget itself and an overlay that swallowed the click would be noticed.
    const QPoint crossing = coronal.mapTo(&f.host, coronal.rect().center());
    QTest::mousePress(f.host.windowHandle(), Qt::LeftButton, {}, crossing);
    // Shows that the press really landed on the crossing and the overlay took it; otherwise the
    // double click below would prove little.
    EXPECT_EQ(coronal.toolStack().pointerHolder(), img::ToolLayer::Overlay);
    QTest::mouseRelease(f.host.windowHandle(), Qt::LeftButton, {}, crossing);
    QTest::mouseDClick(f.host.windowHandle(), Qt::LeftButton, {}, crossing);
    Settle();
    // Comparing the whole list also checks that the callback ran just once.
    EXPECT_EQ(f.maximised, std::vector<MprPlane>{MprPlane::Coronal});
    // No layer may still hold the pointer after the double click, or later mouse input would keep
    // going to it.
    EXPECT_FALSE(coronal.toolStack().pointerHolder().has_value());
}

}  // namespace
}  // namespace velk
