#include "WindowTestSupport.h"

#include "imaging/views/ToolStack.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/overlay/MprGuideOverlay.h"

#include <QToolButton>
#include <algorithm>

namespace velk::test {
namespace {

using LayoutTest = WindowTest;

TEST_F(LayoutTest, TheFourLayoutsStandAroundTheActivePlane) {
    OpenStudyAAndWait();
    // The layouts are built around the active plane, so coronal takes the first cell in all but
    // 2x2, where the views keep their fixed places.
    window_->setActivePlane(MprPlane::Coronal);
    struct Case {
        ViewportLayout layout;
        const char* status;
        // A cell is row, column, row span, column span. In 1+3 the primary's {0, 0, 3, 1} fills
        // the left column over three rows, beside the others at rows 0, 1 and 2 of column 1.
        std::array<Cell, 4> cells;
        const char* artifact;
    };
    const Case cases[] = {
        {ViewportLayout::Single,
         "Layout 1x1",
         {kNotInGrid, Cell{0, 0, 1, 1}, kNotInGrid, kNotInGrid},
         "layout-single"},
        {ViewportLayout::SideBySide,
         "Layout 1x2",
         {kNotInGrid, Cell{0, 0, 1, 1}, Cell{0, 1, 1, 1}, kNotInGrid},
         "layout-side-by-side"},
        {ViewportLayout::PrimaryPlusThree,
         "Layout 1+3",
         {Cell{0, 1, 1, 1}, Cell{0, 0, 3, 1}, Cell{1, 1, 1, 1}, Cell{2, 1, 1, 1}},
         "layout-primary-plus-three"},
        {ViewportLayout::Quad,
         "Layout 2x2",
         {Cell{0, 0, 1, 1}, Cell{0, 1, 1, 1}, Cell{1, 0, 1, 1}, Cell{1, 1, 1, 1}},
         "layout-quad"},
    };
    const ToolRailControls& rail = window_->findChild<ToolRail*>()->controls();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The layout's enum value is the index of its button, so the enum and the rail must keep
        // the same order.
        QToolButton* button = rail.layouts[static_cast<int>(c.layout)];
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        // Exactly the clicked button may be checked; this also catches a previous one that stayed
        // down.
        for (QToolButton* other : rail.layouts) EXPECT_EQ(other->isChecked(), other == button);
        SaveArtifact(*window_, c.artifact);
        EXPECT_EQ(Status(), QString::fromUtf8(c.status));
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_EQ(View("Axial").isVisible(), c.cells[0] != kNotInGrid);
        EXPECT_EQ(Volume3DPanel().isVisible(), c.cells[3] != kNotInGrid);
        // Coronal is in the grid in all four cases, so its picture can be checked after each
        // change.
        const AnatomyCheck check = CompareWithPhantom(View("Coronal"), phantom_);
        EXPECT_TRUE(check.showsThePhantom()) << check.firstMismatch;
    }
    // In 1+3 the primary column takes three shares of the width to the other's one.
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    Settle();
    // Stretch factors only share out the space that minimum widths leave, so the widths below are
    // compared by order and not as 3 to 1.
    EXPECT_EQ(Grid().columnStretch(0), 3);
    EXPECT_EQ(Grid().columnStretch(1), 1);
    EXPECT_GT(View("Coronal").width(), View("Axial").width());
}

TEST_F(LayoutTest, ADoubleClickThroughTheOverlayMaximisesAViewAndTheNextRestoresTheLayout) {
    OpenStudyAAndWait();
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    img::SliceViewWidget& coronal = View("Coronal");
    // The guide overlay over the view as the crosshair tool has it: active and taking input,
    // its crossing where the double click lands, so that its first press grabs the crosshair.
    // It draws nothing here, so that the picture can still be compared with the phantom.
    auto* overlay = new MprGuideOverlay(coronal);
    overlay->model().active = true;
    overlay->model().takesInput = true;
    overlay->model().interaction = OverlayInteraction::Crosshair;
    overlay->model().guidesShown = false;
    overlay->model().centreShown = false;
    overlay->model().annotationsShown = false;
    overlay->show();

    // Used twice, once on the small view and once on the maximised one. The centre is therefore
    // worked out again on each call, after the layout has settled.
    const auto doubleClickCoronal = [&] {
        Settle();
        overlay->model().centre = QPointF(coronal.rect().center());
        const QPoint crossing = coronal.mapTo(window_.get(), coronal.rect().center());
        // Sent to the native window rather than to the view, so that Qt itself finds the widget
        // under the pointer and the overlay gets the press first, as with a real mouse.
        QTest::mousePress(window_->windowHandle(), Qt::LeftButton, {}, crossing);
        // Has to be read while the button is down, because it asks who holds the pointer during
        // the press.
        EXPECT_EQ(coronal.toolStack().pointerHolder(), img::ToolLayer::Overlay);
        QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, {}, crossing);
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {}, crossing);
        Settle();
    };
    doubleClickCoronal();
    EXPECT_EQ(Status(), QStringLiteral("Coronal maximised"));
    EXPECT_EQ(Cells(), (std::array<Cell, 4>{kNotInGrid, Cell{0, 0, 1, 1}, kNotInGrid, kNotInGrid}));
    SaveArtifact(*window_, "maximised-coronal");
    const AnatomyCheck check = CompareWithPhantom(coronal, phantom_);
    EXPECT_TRUE(check.showsThePhantom())
        << check.matched << " of " << check.compared << ", " << check.greys.size() << " tissues; "
        << check.firstMismatch;

    // The same gesture in the middle of the maximised view, which now lies at another point of the
    // window.
    doubleClickCoronal();
    EXPECT_EQ(Status(), QStringLiteral("Layout restored"));
    // Back to 1+3, with the maximised view as its primary.
    EXPECT_EQ(CellOf(coronal), (Cell{0, 0, 3, 1}));
    EXPECT_EQ(CellOf(View("Axial")), (Cell{0, 1, 1, 1}));
    SaveArtifact(*window_, "restored");
}

// How far the volume's extent, as a view shows it, reaches past the view's edges: 0 when all
// of it lies within the view.
double OverhangOf(img::SliceViewWidget& view, const img::ImageGeometry& volume) {
    const img::SliceView& picture = *view.renderWindow();
    double overhang = 0.0;
    for (const img::Vec3& corner : volume.corners()) {
        const QPointF at = picture.worldToWidget(corner);
        overhang = std::max(
            {overhang, -at.x(), -at.y(), at.x() - picture.width(), at.y() - picture.height()});
    }
    return overhang;
}

// F fits every view that shows at the size it has in the layout, however the layout came
// (chosen, or a view maximised and restored), and also when pressed before the grid has laid
// the views out at their new sizes.
TEST_F(LayoutTest, FitShowsTheWholeVolumeInEveryVisibleViewOfEachLayout) {
    OpenStudyAAndWait();
    window_->setActivePlane(MprPlane::Coronal);
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"maximised coronal", [&] { window_->toggleMaximisedViewport(MprPlane::Coronal); }},
        {"side by side", [&] { window_->setLayout(ViewportLayout::SideBySide); }},
        {"primary plus three", [&] { window_->setLayout(ViewportLayout::PrimaryPlusThree); }},
        {"maximised axial", [&] { window_->toggleMaximisedViewport(MprPlane::Axial); }},
        {"restored", [&] { window_->toggleMaximisedViewport(MprPlane::Axial); }},
        {"quad", [&] { window_->setLayout(ViewportLayout::Quad); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expectFitted = [&](const char* when) {
            for (const char* name : {"Axial", "Coronal", "Sagittal"}) {
                if (!View(name).isVisible()) continue;
                EXPECT_LE(OverhangOf(View(name), phantom_.geometry), 1.0) << name << " " << when;
            }
        };
        c.arrange();
        QTest::keyClick(window_.get(), Qt::Key_F);
        Settle();
        std::string artifact = std::string("fit-") + c.name;
        std::replace(artifact.begin(), artifact.end(), ' ', '-');
        SaveArtifact(*window_, artifact);
        expectFitted("pressed with the layout change");
        QTest::keyClick(window_.get(), Qt::Key_F);
        Settle();
        expectFitted("pressed once laid out");
    }
}

TEST_F(LayoutTest, WithoutAStudyTheLayoutStays) {
    window_->setLayout(ViewportLayout::Single);
    // The grid is still 2x2 here, so the sagittal view has a middle to click although Single was
    // asked for.
    QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                       View("Sagittal").mapTo(window_.get(), View("Sagittal").rect().center()));
    Settle();
    // Neither the layout call nor the double click may leave a message.
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    EXPECT_EQ(Cells(), (std::array<Cell, 4>{Cell{0, 0, 1, 1}, Cell{0, 1, 1, 1}, Cell{1, 0, 1, 1},
                                            Cell{1, 1, 1, 1}}));
}

}  // namespace
}  // namespace velk::test

namespace velk::test {
namespace {

// At the size of a common screen the grid shares its room as the layout says: the 2 x 2 in
// equal rows and columns, the three small views of 1 + 3 equal and large enough to read.
TEST_F(LayoutTest, TheGridSharesItsRoomEquallyAmongTheViewsOfALayout) {
    window_->resize(1600, 1000);
    OpenStudyAAndWait();
    QWidget* const viewports[] = {&View("Axial"), &View("Coronal"), &View("Sagittal"),
                                  &Volume3DPanel()};
    const auto sizes = [&] {
        Settle();
        std::array<QSize, 4> shown;
        for (int i = 0; i < 4; ++i) shown[i] = viewports[i]->size();
        return shown;
    };

    // The 2 x 2 also at the window's smallest size, where the 3D panel used to take the taller
    // row.
    for (const QSize& windowSize : {QSize(1100, 700), QSize(1600, 1000)}) {
        SCOPED_TRACE(windowSize.height());
        window_->resize(windowSize);
        window_->setLayout(ViewportLayout::Quad);
        const std::array<QSize, 4> quad = sizes();
        SaveArtifact(*window_, "grid-quad-" + std::to_string(windowSize.width()) + "x" +
                                   std::to_string(windowSize.height()));
        for (const QSize& size : quad) {
            EXPECT_NEAR(size.width(), quad[0].width(), 1);
            EXPECT_NEAR(size.height(), quad[0].height(), 1);
        }
    }

    window_->setActivePlane(MprPlane::Axial);
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    std::array<QSize, 4> plus = sizes();
    SaveArtifact(*window_, "grid-primary-plus-three-1600x1000");
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(plus[i].height(), plus[1].height(), 1);
        EXPECT_NEAR(plus[i].width(), plus[1].width(), 1);
        EXPECT_GE(plus[i].height(), 220);
        EXPECT_GE(plus[i].width(), 260);
    }
    EXPECT_GT(plus[0].width(), 2 * plus[1].width());
}

}  // namespace
}  // namespace velk::test
