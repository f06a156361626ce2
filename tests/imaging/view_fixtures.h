#pragma once

#include "imaging/DataStorage.h"
#include "imaging/InteractionController.h"
#include "imaging/LevelWindowManager.h"
#include "imaging/RenderingManager.h"
#include "imaging/SliceViewWidget.h"
#include "reslice_fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <array>
#include <cmath>

namespace velk::img::test {

// 6 x 5 x 4 voxels of 1 x 1.5 x 2 mm from (10, 20, 30); voxel (i,j,k) holds i + 10 j + 50 k,
// which the level window [0, 255] paints as that grey.
inline ImagePtr KnownVolume() {
    return MakeImage(PixelType::Int16,
                     ImageGeometry({10, 20, 30}, Mat3::identity(), {1, 1.5, 2}, {6, 5, 4}),
                     [](int i, int j, int k) { return i + 10 * j + 50 * k; });
}

inline int KnownValue(int i, int j, int k) {
    return i + 10 * j + 50 * k;
}

// Axial, coronal and sagittal views side by side in one shown window, sharing one storage.
struct ThreeViews {
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 100;
    static constexpr std::array<ViewDirection, 3> kDirections{
        ViewDirection::Axial, ViewDirection::Coronal, ViewDirection::Sagittal};

    ThreeViews() {
        node->setImage(image);
        node->setProperty("levelwindow", LevelWindow(127.5, 255));
        storage.add(node);
        for (int v = 0; v < 3; ++v) {
            widgets[v] = new SliceViewWidget(QStringLiteral("view%1").arg(v), &host);
            widgets[v]->setGeometry(v * kWidth, 0, kWidth, kHeight);
            view(v)->renderer().navigator().setViewDirection(kDirections[v]);
            rendering.addRenderWindow(view(v));
            interaction.addView(view(v));
        }
        host.resize(3 * kWidth, kHeight);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
        rendering.initializeViews(image->geometry(), true);
        settle();
    }

    SliceView* view(int v) const { return widgets[v]->renderWindow(); }
    SliceNavigator& navigator(int v) const { return view(v)->renderer().navigator(); }
    // Runs the posted updates and paints.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // A press, moves in steps and a release of one button, through the window as real input
    // arrives, so that whatever lies over the view sees it first.
    void drag(QWidget* on, Qt::MouseButton button, QPoint from, QPoint to, int steps = 4) {
        QWindow* window = host.windowHandle();
        const QPoint origin = on->mapTo(&host, QPoint(0, 0));
        QTest::mousePress(window, button, {}, origin + from);
        for (int s = 1; s <= steps; ++s) {
            QTest::mouseMove(window, origin + from + (to - from) * s / steps);
        }
        QTest::mouseRelease(window, button, {}, origin + to);
        settle();
    }

    ImagePtr image = KnownVolume();
    DataStorage storage;
    DataNodePtr node = std::make_shared<DataNode>("volume");
    LevelWindowManager levelWindows{storage};
    RenderingManager rendering{storage};
    InteractionController interaction{levelWindows};
    QWidget host;
    std::array<SliceViewWidget*, 3> widgets{};
};

// The grey that a grab of the widget shows at a world point of the view's current plane.
inline int GrabbedGreyAt(QWidget* widget, const SliceView& view, const Vec3& world) {
    const QImage shot = widget->grab().toImage();
    const Vec2 display = view.renderer().worldToDisplay(world);
    const double height = view.renderer().camera().viewportHeight();
    return qRed(shot.pixel(static_cast<int>(std::floor(display.x)),
                           static_cast<int>(std::floor(height - display.y))));
}

}  // namespace velk::img::test
