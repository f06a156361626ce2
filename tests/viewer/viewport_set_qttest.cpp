#include "imaging/core/DataStorage.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/ToolStack.h"
#include "viewer/viewports/OpenGlAvailability.h"
#include "viewer/viewports/ViewportGridLayout.h"
#include "viewer/viewports/ViewportGridSpec.h"
#include "viewer/viewports/ViewportSet.h"
#include "viewer/viewports/Volume3DPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

namespace velk {
namespace {

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Takes the left button's presses, moves and releases, as the guide overlay does over the
// crossing point and its lines; leaves double clicks alone.
struct PressTakingTool : img::ViewTool {
    bool press(const QMouseEvent& event) override {
        ++presses;
        return event.button() == Qt::LeftButton;
    }
    bool move(const QMouseEvent&) override { return true; }
    bool release(const QMouseEvent&) override { return true; }
    int presses = 0;
};

// The four viewports in a grid on a shown window, as the workspace builds them.
struct Viewports {
    Viewports()
        : set(host, rendering, IsOpenGlAvailable(),
              [this](MprPlane plane) { maximised.push_back(plane); }) {
        grid = new QGridLayout(&host);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        ApplyViewportGrid(*grid, set.slotWidgets(),
                          ViewportGridSpec(ViewportLayout::Quad, ViewportSlot::Axial));
        host.resize(1000, 800);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        Settle();
    }

    // Row, column, row span and column span of a slot's widget in the grid; all -1 when the
    // grid does not hold it.
    std::array<int, 4> cellOf(ViewportSlot slot) const {
        std::array<int, 4> cell{-1, -1, -1, -1};
        const int index = grid->indexOf(set.slotWidgets()[ViewportSlotIndex(slot)]);
        if (index >= 0) grid->getItemPosition(index, &cell[0], &cell[1], &cell[2], &cell[3]);
        return cell;
    }

    img::DataStorage storage;
    img::RenderingManager rendering{storage};
    QWidget host;
    std::vector<MprPlane> maximised;
    ViewportSet set;
    QGridLayout* grid = nullptr;
};

TEST(ViewportSet, WithoutOpenGlThe3DPanelHoldsNoGlWidgetAndSaysSo) {
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_FALSE(IsOpenGlAvailable());
    Viewports f;
    Volume3DPanel& panel = f.set.volumePanel();
    EXPECT_FALSE(panel.hasView());
    EXPECT_TRUE(f.host.findChildren<QOpenGLWidget*>().isEmpty());
    const auto* notice = panel.findChild<QLabel*>("volume3DUnavailable");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(panel.infoLabel()->text(), Volume3DPanel::kUnavailableText);
    EXPECT_EQ(panel.headerLabel()->text(), "No study loaded");
    for (QWidget* control : std::initializer_list<QWidget*>{
             panel.renderingButton(), panel.transferFunctionBox(), panel.blendModeBox(),
             panel.maximiseButton(), panel.resetButton()}) {
        EXPECT_FALSE(control->isEnabled()) << control->toolTip().toStdString();
    }
    EXPECT_EQ(panel.transferFunctionBox()->count(), 7);
    EXPECT_EQ(panel.transferFunctionBox()->itemData(3).toInt(), 4);
    EXPECT_EQ(panel.blendModeBox()->itemText(2), "MinIP");
}

TEST(ViewportSet, EachViewCutsItsOwnPlaneAndIsNamedAfterIt) {
    Viewports f;
    const std::pair<MprPlane, img::ViewDirection> expected[] = {
        {MprPlane::Axial, img::ViewDirection::Axial},
        {MprPlane::Coronal, img::ViewDirection::Coronal},
        {MprPlane::Sagittal, img::ViewDirection::Sagittal}};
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
    EXPECT_EQ(f.cellOf(ViewportSlot::Coronal), (std::array<int, 4>{0, 0, 3, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Axial), (std::array<int, 4>{0, 1, 1, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Sagittal), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(f.cellOf(ViewportSlot::Volume3D), (std::array<int, 4>{2, 1, 1, 1}));
    EXPECT_EQ(f.grid->columnStretch(0), 3);
    EXPECT_GT(f.set.view(MprPlane::Coronal).width(), 2 * f.set.view(MprPlane::Axial).width());

    ApplyViewportGrid(*f.grid, f.set.slotWidgets(),
                      ViewportGridSpec(ViewportLayout::Single, ViewportSlot::Sagittal));
    Settle();
    EXPECT_EQ(f.grid->count(), 1);
    EXPECT_TRUE(f.set.view(MprPlane::Sagittal).isVisible());
    EXPECT_FALSE(f.set.view(MprPlane::Axial).isVisible());
    EXPECT_FALSE(f.set.volumePanel().isVisible());
    EXPECT_EQ(f.grid->rowStretch(1), 0);
    EXPECT_EQ(f.grid->columnStretch(1), 0);
}

TEST(ViewportSet, ADoubleClickReachesTheWindowThroughAnOverlayThatTakesPresses) {
    Viewports f;
    img::SliceViewWidget& coronal = f.set.view(MprPlane::Coronal);
    // The guide overlay: a child over the whole view that lets the mouse through to the view,
    // and its tool on top of the stack taking left presses.
    auto* overlay = new QWidget(&coronal);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setGeometry(coronal.rect());
    overlay->show();
    auto overlayTool = std::make_shared<PressTakingTool>();
    coronal.toolStack().setTool(img::ToolLayer::Overlay, overlayTool);
    Settle();

    const QPoint centre = coronal.mapTo(&f.host, coronal.rect().center());
    QTest::mouseDClick(f.host.windowHandle(), Qt::LeftButton, {}, centre);
    Settle();
    EXPECT_GT(overlayTool->presses, 0);
    EXPECT_EQ(f.maximised, std::vector<MprPlane>{MprPlane::Coronal});
    // The stack is free again: the next press goes to the overlay as before.
    EXPECT_FALSE(coronal.toolStack().pointerHolder().has_value());
}

}  // namespace
}  // namespace velk
