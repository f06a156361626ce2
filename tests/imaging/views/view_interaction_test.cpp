#include "view_fixtures.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace velk::img {
namespace {

using test::ThreeViews;

void Wheel(QWidget* target, int units) {
    const QPointF at(30, 30);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, units), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &event);
}

struct WheelCase {
    std::vector<int> units;
    int slices;
};

TEST(ViewInteraction, WheelStepsOneSlicePer120UnitsAlongTheViewNormal) {
    const WheelCase cases[] = {
        {{120}, 1}, {{-240}, -2}, {{60, 60}, 1}, {{60}, 0}, {{-90, -30}, -1}};
    for (int v = 0; v < 3; ++v) {
        for (const WheelCase& c : cases) {
            ThreeViews f;
            SCOPED_TRACE(testing::Message() << "view " << v << " first units " << c.units[0]);
            const int start = f.navigator(v).stepper().pos();
            const PlaneGeometry before = f.view(v)->renderer().currentPlane();
            for (int units : c.units) {
                Wheel(f.widgets[v], units);
            }
            EXPECT_EQ(f.navigator(v).stepper().pos(), start + c.slices);
            const PlaneGeometry after = f.view(v)->renderer().currentPlane();
            const double step = f.navigator(v).stack()->step();
            EXPECT_NEAR(after.signedDistance(before.origin()), -c.slices * step, 1e-9);
            EXPECT_NEAR(dot(after.origin() - before.origin(), before.normal()), c.slices * step,
                        1e-9);
        }
    }
}

TEST(ViewInteraction, PanIsSharedByTheThreeViews) {
    for (InteractionScheme scheme : {InteractionScheme::Base, InteractionScheme::Pan}) {
        ThreeViews f;
        f.interaction.setScheme(scheme);
        const Qt::MouseButton button =
            scheme == InteractionScheme::Pan ? Qt::LeftButton : Qt::MiddleButton;
        const QPointF probe(40, 50);
        std::array<Vec3, 3> under;
        for (int v = 0; v < 3; ++v) {
            under[v] = f.view(v)->widgetToWorld(probe);
        }
        f.drag(f.widgets[1], button, {50, 50}, {62, 43});
        for (int v = 0; v < 3; ++v) {
            const QPointF moved = f.view(v)->worldToWidget(under[v]);
            EXPECT_NEAR(moved.x(), probe.x() + 12, 1e-9) << "view " << v;
            EXPECT_NEAR(moved.y(), probe.y() - 7, 1e-9) << "view " << v;
        }
    }
}

TEST(ViewInteraction, ZoomKeepsThePressPointAndIsSharedWhileScrollStaysInItsView) {
    ThreeViews f;
    const QPoint press(30, 70);
    const Vec3 fixed = f.view(2)->widgetToWorld(press);
    std::array<double, 3> zoom;
    std::array<Vec2, 3> centre;
    for (int v = 0; v < 3; ++v) {
        zoom[v] = f.view(v)->renderer().camera().zoom();
        centre[v] = f.view(v)->renderer().camera().centre();
    }
    // Right drag 100 pixels up: twice the zoom.
    f.drag(f.widgets[2], Qt::RightButton, press, press - QPoint(0, 100), 5);
    const QPointF still = f.view(2)->worldToWidget(fixed);
    EXPECT_NEAR(still.x(), press.x(), 1e-9);
    EXPECT_NEAR(still.y(), press.y(), 1e-9);
    for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(f.view(v)->renderer().camera().zoom(), 2 * zoom[v], 1e-9) << "view " << v;
    }
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), centre[0]);
    EXPECT_EQ(f.view(1)->renderer().camera().centre(), centre[1]);

    // A left drag of 4 pixels up with the scroll scheme pages two slices, in its own view.
    f.interaction.setScheme(InteractionScheme::Scroll);
    std::array<int, 3> pos;
    for (int v = 0; v < 3; ++v) {
        pos[v] = f.navigator(v).stepper().pos();
    }
    f.drag(f.widgets[2], Qt::LeftButton, {60, 60}, {60, 56});
    EXPECT_EQ(f.navigator(2).stepper().pos(), pos[2] + 2);
    EXPECT_EQ(f.navigator(0).stepper().pos(), pos[0]);
    EXPECT_EQ(f.navigator(1).stepper().pos(), pos[1]);

    // The zoom scheme zooms with the left button.
    f.interaction.setScheme(InteractionScheme::Zoom);
    f.drag(f.widgets[0], Qt::LeftButton, {60, 60}, {60, 160});
    EXPECT_NEAR(f.view(0)->renderer().camera().zoom(), zoom[0], 1e-9);
}

TEST(ViewInteraction, LevelWindowDragChangesTheTopImageAndNotifies) {
    ThreeViews f;
    LevelWindow start(127.5, 255);
    start.setRange(-500, 1500);
    f.node->setProperty("levelwindow", start);
    int notified = 0;
    const Subscription subscription = f.levelWindows.subscribe([&] { ++notified; });
    ThreeViews::settle();
    const int reslices = f.view(0)->resliceCount();
    const int recolours = f.view(0)->recolourCount();

    // Base scheme: the left button does nothing.
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {70, 20});
    EXPECT_EQ(f.node->get<LevelWindow>("levelwindow"), start);

    // 2 per pixel over a range of 2000: up 30 raises the level by 60, right 20 widens by 40.
    f.interaction.setScheme(InteractionScheme::LevelWindow);
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {70, 20});
    const LevelWindow after = f.node->get<LevelWindow>("levelwindow", LevelWindow{});
    EXPECT_NEAR(after.level(), 187.5, 1e-9);
    EXPECT_NEAR(after.window(), 295.0, 1e-9);
    EXPECT_EQ(after.rangeMin(), -500);
    EXPECT_EQ(after.rangeMax(), 1500);
    EXPECT_GE(notified, 1);
    EXPECT_EQ(f.levelWindows.levelWindow(), after);
    // The picture follows the drag by recolouring what the view sampled before.
    EXPECT_GT(f.view(0)->recolourCount(), recolours);
    EXPECT_EQ(f.view(0)->resliceCount(), reslices);
}

// Takes left presses and every move, as a guide overlay in its idle state does, and leaves
// other presses to the view below.
class LeftOnlyOverlay : public QWidget {
public:
    using QWidget::QWidget;
    int leftPresses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            ++leftPresses;
            event->accept();
        } else {
            event->ignore();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

TEST(ViewInteraction, PressesTheOverlayIgnoresReachTheViewAndDragIt) {
    ThreeViews f;
    auto* overlay = new LeftOnlyOverlay(f.widgets[0]);
    overlay->setGeometry(f.widgets[0]->rect());
    overlay->show();
    f.interaction.setScheme(InteractionScheme::Pan);

    const QPointF probe(40, 50);
    const Vec3 under = f.view(0)->widgetToWorld(probe);
    f.drag(f.widgets[0], Qt::MiddleButton, {50, 50}, {60, 50});
    EXPECT_NEAR(f.view(0)->worldToWidget(under).x(), probe.x() + 10, 1e-9);

    const double zoom = f.view(0)->renderer().camera().zoom();
    f.drag(f.widgets[0], Qt::RightButton, {50, 50}, {50, 150});
    EXPECT_NEAR(f.view(0)->renderer().camera().zoom(), zoom / 2, 1e-9);

    // The left button is the overlay's: the pan scheme never sees it.
    const Vec2 centre = f.view(0)->renderer().camera().centre();
    f.drag(f.widgets[0], Qt::LeftButton, {50, 50}, {80, 50});
    EXPECT_EQ(overlay->leftPresses, 1);
    EXPECT_EQ(f.view(0)->renderer().camera().centre(), centre);
}

}  // namespace
}  // namespace velk::img
