#include "WindowTestSupport.h"

#include "imaging/views/ToolStack.h"
#include "imaging/views/ViewTool.h"
#include "viewer/chrome/ToolRail.h"

#include <QMouseEvent>
#include <QToolButton>

namespace velk::test {
namespace {

using Cell = std::array<int, 4>;
constexpr Cell kNotInGrid{-1, -1, -1, -1};

class LayoutTest : public WindowTest {
protected:
    void OpenAndWait() {
        OpenStudyA();
        ASSERT_TRUE(WaitForStatus(QStringLiteral("Loaded from local cache: ") + StudyAUid()));
    }
    // Axial, coronal, sagittal, 3D panel.
    std::array<Cell, 4> Cells() const {
        return {CellOf(View("Axial")), CellOf(View("Coronal")), CellOf(View("Sagittal")),
                CellOf(Volume3DPanel())};
    }
};

// Takes left presses, moves and releases over the whole view, as the guide overlay does in
// the crosshair tool; double clicks it leaves alone.
struct OverlayLikeTool : img::ViewTool {
    bool press(const QMouseEvent& event) override {
        ++presses;
        return event.button() == Qt::LeftButton;
    }
    bool move(const QMouseEvent&) override { return true; }
    bool release(const QMouseEvent&) override { return true; }
    int presses = 0;
};

TEST_F(LayoutTest, TheFourLayoutsStandAroundTheActivePlane) {
    OpenAndWait();
    window_->setActivePlane(MprPlane::Coronal);
    struct Case {
        ViewportLayout layout;
        const char* status;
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
        QToolButton* button = rail.layouts[static_cast<int>(c.layout)];
        QTest::mouseClick(button, Qt::LeftButton);
        Settle();
        for (QToolButton* other : rail.layouts) EXPECT_EQ(other->isChecked(), other == button);
        SaveArtifact(*window_, c.artifact);
        EXPECT_EQ(Status(), QString::fromUtf8(c.status));
        EXPECT_EQ(Cells(), c.cells);
        EXPECT_EQ(View("Axial").isVisible(), c.cells[0] != kNotInGrid);
        EXPECT_EQ(Volume3DPanel().isVisible(), c.cells[3] != kNotInGrid);
        const AnatomyCheck check = CompareWithPhantom(View("Coronal"), phantom_);
        EXPECT_TRUE(check.showsThePhantom()) << check.firstMismatch;
    }
    // In 1+3 the primary column takes three shares of the width to the other's one, as far as
    // the 3D panel's minimum width leaves room.
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    Settle();
    EXPECT_EQ(Grid().columnStretch(0), 3);
    EXPECT_EQ(Grid().columnStretch(1), 1);
    EXPECT_GT(View("Coronal").width(), View("Axial").width() * 3 / 2);
}

TEST_F(LayoutTest, ADoubleClickThroughTheOverlayMaximisesAViewAndTheNextRestoresTheLayout) {
    OpenAndWait();
    window_->setLayout(ViewportLayout::PrimaryPlusThree);
    img::SliceViewWidget& coronal = View("Coronal");
    // A see-through child over the whole view, as the guide overlay lies over it.
    auto* overlay = new QWidget(&coronal);
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAttribute(Qt::WA_TranslucentBackground);
    overlay->setStyleSheet(QStringLiteral("background: transparent;"));
    overlay->show();
    auto overlayTool = std::make_shared<OverlayLikeTool>();
    coronal.toolStack().setTool(img::ToolLayer::Overlay, overlayTool);
    Settle();

    const auto doubleClickCoronal = [&] {
        overlay->setGeometry(coronal.rect());
        QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                           coronal.mapTo(window_.get(), coronal.rect().center()));
        Settle();
    };
    doubleClickCoronal();
    EXPECT_GT(overlayTool->presses, 0);
    EXPECT_EQ(Status(), QStringLiteral("Coronal maximised"));
    EXPECT_EQ(Cells(), (std::array<Cell, 4>{kNotInGrid, Cell{0, 0, 1, 1}, kNotInGrid, kNotInGrid}));
    SaveArtifact(*window_, "maximised-coronal");
    const AnatomyCheck check = CompareWithPhantom(coronal, phantom_);
    EXPECT_TRUE(check.showsThePhantom())
        << check.matched << " of " << check.compared << ", " << check.greys.size() << " tissues; "
        << check.firstMismatch;

    doubleClickCoronal();
    EXPECT_EQ(Status(), QStringLiteral("Layout restored"));
    // Back to 1+3, with the maximised view as its primary.
    EXPECT_EQ(CellOf(coronal), (Cell{0, 0, 3, 1}));
    EXPECT_EQ(CellOf(View("Axial")), (Cell{0, 1, 1, 1}));
    SaveArtifact(*window_, "restored");
}

TEST_F(LayoutTest, WithoutAStudyTheLayoutStays) {
    window_->setLayout(ViewportLayout::Single);
    QTest::mouseDClick(window_->windowHandle(), Qt::LeftButton, {},
                       View("Sagittal").mapTo(window_.get(), View("Sagittal").rect().center()));
    Settle();
    EXPECT_EQ(Status(), QStringLiteral("Ready"));
    EXPECT_EQ(Cells(), (std::array<Cell, 4>{Cell{0, 0, 1, 1}, Cell{0, 1, 1, 1}, Cell{1, 0, 1, 1},
                                            Cell{1, 1, 1, 1}}));
}

}  // namespace
}  // namespace velk::test
