/*
 * Counts how much work a change costs each view. A view can reslice, which samples the volume
 * anew, or recolour, which paints the values it kept from an earlier sampling with new colours.
 * Work notes both counters, the test makes a change and settles, and the difference is compared
 * per view in the order axial, coronal, sagittal. The first colour change after the views come up
 * or step to another slice samples once to get values to keep, so tests of plain recolouring make
 * one before they count.
 */
#include "imaging/core/TransferFunctionPresets.h"
#include "view_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velk::img {
namespace {

using test::ThreeViews;
using PerView = std::array<int, 3>;

// What each view did between two calls.
struct Work {
    // Notes the counters at once, so build it after settling: pending work would otherwise be
    // counted with the change under test. It refers to the views and must not outlive them.
    explicit Work(const ThreeViews& f) : views(f) { take(); }
    void take() {
        for (int v = 0; v < 3; ++v) {
            reslices[v] = views.view(v)->resliceCount();
            recolours[v] = views.view(v)->recolourCount();
        }
    }
    PerView reslicesSince() const { return since(reslices, &SliceView::resliceCount); }
    PerView recoloursSince() const { return since(recolours, &SliceView::recolourCount); }
    // The counter comes in as a member function pointer, so both kinds of work share the loop.
    PerView since(const PerView& before, int (SliceView::*count)() const) const {
        PerView done;
        for (int v = 0; v < 3; ++v) {
            done[v] = (views.view(v)->*count)() - before[v];
        }
        return done;
    }
    const ThreeViews& views;
    PerView reslices{};
    PerView recolours{};
};

LevelWindow Window(double level, double width) {
    return LevelWindow(level, width);
}

struct ChangeCase {
    const char* name;
    std::function<void(ThreeViews&)> change;
    // Expected counts per view. A reslice brings its own colours, so a view that reslices shows no
    // recolour.
    PerView reslices;
    PerView recolours;
};

// Each case starts from views that keep their values after a first level-window change, as
// they do during a window/level drag.
TEST(ViewInvalidation, EachKindOfChangeCostsOnlyTheWorkItNeeds) {
    const ChangeCase cases[] = {
        {"level window of the shown image",
         [](ThreeViews& f) { f.node->setProperty("levelwindow", Window(90, 120)); },
         {0, 0, 0},
         {1, 1, 1}},
        {"table of the shown image",
         [](ThreeViews& f) {
             f.node->setProperty("LookupTable", LookupTable(LookupTableType::InverseGrayscale));
         },
         {0, 0, 0},
         {1, 1, 1}},
        {"properties only the 3D view reads",
         [](ThreeViews& f) {
             // These sit on the shown image's own node, so a view must go by which property
             // changed, not by the node alone.
             f.node->setProperty("volumerendering", true);
             f.node->setProperty("volumerendering.blendmode", 1);
             f.node->setProperty("TransferFunction",
                                 std::make_shared<const TransferFunction>(transferFunctionPreset(
                                     static_cast<int>(TransferFunctionMode::CtBone), {})));
         },
         {0, 0, 0},
         {0, 0, 0}},
        {"a label on a node without an image",
         [](ThreeViews& f) {
             auto label = std::make_shared<DataNode>("label");
             f.storage.add(label);
             label->setProperty("name", std::string("Marker 1"));
         },
         {0, 0, 0},
         {0, 0, 0}},
        {"level window of an image below the shown one",
         [](ThreeViews& f) {
             auto lower = std::make_shared<DataNode>("lower");
             lower->setImage(test::KnownVolume());
             // Set before the node joins the storage, so it comes in below the shown image.
             lower->setProperty("layer", -1);
             f.storage.add(lower);
             lower->setProperty("levelwindow", Window(10, 20));
         },
         {0, 0, 0},
         {0, 0, 0}},
        {"opacity and the slab band of one view",
         [](ThreeViews& f) {
             f.node->setProperty("opacity", 0.5f);
             f.view(0)->renderer().currentWorldPlaneGeometryNode()->setProperty(
                 SliceRenderer::kThickSlicesShowArea, true);
         },
         {0, 0, 0},
         {0, 0, 0}},
        {"a slab on one view",
         [](ThreeViews& f) {
             const DataNodePtr& plane = f.view(1)->renderer().currentWorldPlaneGeometryNode();
             // Two properties, one reslice: both are set before the views settle.
             plane->setProperty(SliceRenderer::kThickSlices, 1);
             plane->setProperty(SliceRenderer::kThickSlicesNum, 1);
         },
         {0, 1, 0},
         {0, 0, 0}},
        {"a slice step in one view",
         [](ThreeViews& f) { f.navigator(2).stepper().setPos(f.navigator(2).stepper().pos() - 1); },
         {0, 0, 1},
         {0, 0, 0}},
        {"new voxels of the shown image",
         [](ThreeViews& f) { f.node->setImage(test::KnownVolume()); },
         {1, 1, 1},
         {0, 0, 0}},
        {"the shown image hidden",
         [](ThreeViews& f) { f.node->setProperty("visible", false); },
         {1, 1, 1},
         {0, 0, 0}},
        {"a pan of every view",
         [](ThreeViews& f) {
             for (int v = 0; v < 3; ++v) {
                 f.view(v)->renderer().camera().pan({3, 1});
             }
             // The cameras are moved directly, so the test asks for the update itself. The last
             // case makes the same request alone and costs nothing, so the reslices come from the
             // pan.
             f.rendering.requestUpdateAll();
         },
         {1, 1, 1},
         {0, 0, 0}},
        {"a repaint of every view with nothing changed",
         [](ThreeViews& f) { f.rendering.requestUpdateAll(); },
         {0, 0, 0},
         {0, 0, 0}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeViews f;
        f.node->setProperty("levelwindow", Window(100, 200));
        ThreeViews::settle();
        // Built after the settle: the level-window change above costs a reslice in each view,
        // which must not count for the case.
        Work work(f);
        c.change(f);
        ThreeViews::settle();
        EXPECT_EQ(work.reslicesSince(), c.reslices);
        EXPECT_EQ(work.recoloursSince(), c.recolours);
    }
}

TEST(ViewInvalidation, AColourChangeSamplesOnceAndTheNextOnesOnlyRecolour) {
    ThreeViews f;
    Work work(f);
    f.node->setProperty("levelwindow", Window(100, 200));
    ThreeViews::settle();
    EXPECT_EQ(work.reslicesSince(), (PerView{1, 1, 1}));
    work.take();
    for (int step = 0; step < 3; ++step) {
        f.node->setProperty("levelwindow", Window(101 + step, 200));
        // Settled within the loop, so each change is painted on its own; changes made together end
        // in one recolour.
        ThreeViews::settle();
    }
    EXPECT_EQ(work.reslicesSince(), (PerView{0, 0, 0}));
    EXPECT_EQ(work.recoloursSince(), (PerView{3, 3, 3}));

    // A step drops what view 0 kept: its next colour change samples again.
    f.navigator(0).stepper().setPos(0);
    ThreeViews::settle();
    // Leaves out the reslice of the step itself. After the next change view 0 has nothing kept and
    // samples, {1, 0, 0}, while the other two recolour, {0, 1, 1}.
    work.take();
    f.node->setProperty("levelwindow", Window(50, 100));
    ThreeViews::settle();
    EXPECT_EQ(work.reslicesSince(), (PerView{1, 0, 0}));
    EXPECT_EQ(work.recoloursSince(), (PerView{0, 1, 1}));
}

// What a view shows after recolouring thick slabs is what a fresh reslice shows.
TEST(ViewInvalidation, ARecolouredSlabShowsWhatAFreshResliceShows) {
    for (const int method : {1, 2, 4, 5}) {
        SCOPED_TRACE(method);
        ThreeViews f;
        for (int v = 0; v < 3; ++v) {
            const DataNodePtr& plane = f.view(v)->renderer().currentWorldPlaneGeometryNode();
            plane->setProperty(SliceRenderer::kThickSlices, method);
            plane->setProperty(SliceRenderer::kThickSlicesNum, 1);
        }
        ThreeViews::settle();
        // Makes the views keep the slab values for this method; without it the changes below would
        // reslice.
        f.node->setProperty("levelwindow", Window(150, 300));
        ThreeViews::settle();
        Work work(f);
        f.node->setProperty("levelwindow", Window(180, 260));
        // Together with the level window this makes one recolour, since both come before the
        // settle.
        f.node->setProperty("LookupTable", LookupTable(LookupTableType::InverseGrayscale));
        ThreeViews::settle();
        EXPECT_EQ(work.recoloursSince(), (PerView{1, 1, 1}));
        EXPECT_EQ(work.reslicesSince(), (PerView{0, 0, 0}));
        for (int v = 0; v < 3; ++v) {
            SliceRenderer& renderer = f.view(v)->renderer();
            const QImage recoloured = renderer.picture();
            // Samples the slab anew with the current colours. The picture held from before must
            // match it pixel for pixel, so kept values have to take colours just as freshly
            // sampled ones do.
            renderer.sendUpdateSlice();
            EXPECT_EQ(renderer.picture(), recoloured) << "view " << v;
        }
    }
}

}  // namespace
}  // namespace velk::img
