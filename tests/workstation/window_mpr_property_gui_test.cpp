/*
 * Drives the MPR window with a seeded random sequence of input and checks its geometry after each
 * action. The test sizes the window, seeds the generator and confirms that the geometry starts out
 * sound. It then loops: Act picks a visible view, performs one action and returns its description,
 * and BrokenMpr judges the result. The random helpers share one generator, so the order of their
 * calls is part of what a seed replays. A short history of descriptions is kept for the failure
 * message.
 */
#include "MprWindowTest.h"

#include <cstdlib>
#include <random>
#include <sstream>

namespace velk::test {
namespace {

// Thousands of random presses, drags, wheel turns, keys and tool changes over the three views:
// whatever the reader does, the planes stay orthogonal, the crosshair stays in the volume and
// every view's guides cross at the crosshair along the lines where the other planes cut it.
class MprPropertyTest : public MprWindowTest {
protected:
    static constexpr int kActions = 2000;
    // Fixed, so that runs without the variable start from the same seed.
    static constexpr unsigned kDefaultSeed = 20261226u;

    // VELK_MPR_PROPERTY_SEED replays another run.
    static unsigned Seed() {
        // An unset or empty variable gives the default. Otherwise strtoul reads the leading
        // decimal digits: "12abc" seeds 12, and text without a number seeds 0.
        const char* text = std::getenv("VELK_MPR_PROPERTY_SEED");
        return text != nullptr && *text != '\0'
                   ? static_cast<unsigned>(std::strtoul(text, nullptr, 10))
                   : kDefaultSeed;
    }

    // Both ends are included, and low must not exceed high.
    int Uniform(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random_);
    }
    double Real(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    bool Chance(double p) { return Real(0.0, 1.0) < p; }
    // An entry listed twice is drawn twice as often; the tables in this class use that as their
    // weights. The result refers into the array, so the array must outlive it.
    template <class T, std::size_t N>
    const T& OneOf(const T (&items)[N]) {
        return items[Uniform(0, static_cast<int>(N) - 1)];
    }

    // Asked afresh for each action, because an earlier one may have changed the layout. Act draws
    // an index from 0 to size - 1 and so needs at least one visible view.
    std::vector<const char*> VisibleViews() const {
        std::vector<const char*> views;
        for (const char* view : kMprViews) {
            if (View(view).isVisible()) views.push_back(view);
        }
        return views;
    }
    Qt::KeyboardModifiers RandomModifiers() {
        const Qt::KeyboardModifiers choices[] = {
            {}, {}, Qt::ShiftModifier, Qt::AltModifier, Qt::ShiftModifier | Qt::AltModifier};
        return OneOf(choices);
    }
    // Somewhere the pointer finds something to grab, or anywhere in the view.
    QPointF RandomStart(const char* view) {
        const GuideOverlayModel& model = ModelOf(view);
        const QSizeF size = View(view).size();
        const QPointF jitter(Real(-3, 3), Real(-3, 3));
        // Cases 0 to 2 each come up one time in five; 3 and 4 both fall to the default, so two
        // starts in five are anywhere in the view.
        switch (Uniform(0, 4)) {
            case 0:
                return model.centre + jitter;
            case 1:
                return RotationHandleOf(view) + jitter;
            case 2: {
                const QPointF& axis = Chance(0.5) ? model.guideAxisA : model.guideAxisB;
                // A point on one of the two guides, on either side of the centre. With centre
                // (200, 200), axis (1, 0), a draw of 100 and the negative sign it is (100, 200)
                // before the jitter.
                return model.centre + Real(30, 160) * (Chance(0.5) ? 1.0 : -1.0) * axis + jitter;
            }
            default:
                return {Real(2, size.width() - 2), Real(2, size.height() - 2)};
        }
    }
    // Handles, guide points and drag steps can fall outside the view. In a view 400 wide, x = 430
    // becomes 398 and x = -5 becomes 1. std::clamp needs its bounds in order, so the view must
    // measure at least 3 each way.
    QPointF Clamped(const char* view, const QPointF& p) const {
        const QSizeF size = View(view).size();
        return {std::clamp(p.x(), 1.0, size.width() - 2),
                std::clamp(p.y(), 1.0, size.height() - 2)};
    }

    // One random action; its description.
    std::string Act() {
        const std::vector<const char*> views = VisibleViews();
        const char* view = views[Uniform(0, static_cast<int>(views.size()) - 1)];
        std::ostringstream what;
        // The thresholds split 100 values: 45% drags, 30% wheel turns, 15% tool changes and 10%
        // other keys.
        const int kind = Uniform(0, 99);
        if (kind < 45) {
            const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                                               Qt::MiddleButton, Qt::RightButton};
            const Qt::MouseButton button = OneOf(buttons);
            const Qt::KeyboardModifiers modifiers =
                Chance(0.2) ? Qt::ShiftModifier : Qt::KeyboardModifiers();
            QPointF at = Clamped(view, RandomStart(view));
            const QPointF from = at;
            std::vector<QPointF> path;
            const int moves = Uniform(1, 6);
            for (int i = 0; i < moves; ++i) {
                // Each step starts from the last clamped point, so a drag wanders by at most 40
                // per axis and step and can run along an edge.
                at = Clamped(view, at + QPointF(Real(-40, 40), Real(-40, 40)));
                path.push_back(at);
            }
            // By now at holds the last point of the path; the points between are not reported.
            what << "drag in " << view << " with button " << button << " modifiers "
                 << modifiers.toInt() << " from (" << from.x() << ", " << from.y() << ") to ("
                 << at.x() << ", " << at.y() << ")";
            Drag(view, from, path, button, modifiers);
        } else if (kind < 75) {
            // Whole notches and the parts a high-resolution wheel sends.
            const int units[] = {120, -120, 240, -240, 360, -600, 60, -60, 30, -15, 8};
            const int delta = OneOf(units);
            const Qt::KeyboardModifiers modifiers = RandomModifiers();
            const QPointF at = Clamped(view, RandomStart(view));
            what << "wheel " << delta << " in " << view << " modifiers " << modifiers.toInt();
            Wheel(view, at, delta, modifiers);
        } else if (kind < 90) {
            const Qt::Key tools[] = {Qt::Key_W, Qt::Key_C, Qt::Key_C, Qt::Key_R, Qt::Key_R,
                                     Qt::Key_R, Qt::Key_P, Qt::Key_Z, Qt::Key_L, Qt::Key_G,
                                     Qt::Key_B, Qt::Key_K, Qt::Key_O};
            // One tool change in ten sets Scroll directly on the window instead of through a key.
            if (Chance(0.1)) {
                what << "Scroll tool";
                window_->setToolMode(ToolMode::Scroll);
            } else {
                const Qt::Key key = OneOf(tools);
                what << "tool key " << QKeySequence(key).toString().toStdString();
                QTest::keyClick(window_.get(), key);
            }
            // Lets the window take in the key or tool change before the caller checks the
            // geometry.
            Settle();
        } else {
            // Keys that move slices, change the slab, the layout or the guides.
            const QKeyCombination keys[] = {Qt::Key_Up,
                                            Qt::Key_Down,
                                            Qt::Key_PageUp,
                                            Qt::Key_PageDown,
                                            Qt::Key_A,
                                            Qt::Key_S,
                                            Qt::Key_D,
                                            Qt::Key_M,
                                            Qt::Key_Plus,
                                            Qt::Key_Minus,
                                            Qt::Key_Space,
                                            Qt::Key_Home,
                                            Qt::Key_X,
                                            Qt::Key_F,
                                            Qt::SHIFT | Qt::Key_R,
                                            Qt::CTRL | Qt::Key_1,
                                            Qt::CTRL | Qt::Key_2,
                                            Qt::CTRL | Qt::Key_3,
                                            Qt::CTRL | Qt::Key_4};
            const QKeyCombination key = OneOf(keys);
            what << "key " << QKeySequence(key).toString().toStdString();
            // The combination is split because keyClick takes key and modifiers apart; without the
            // second part Shift+R would arrive as plain R.
            QTest::keyClick(window_.get(), key.key(), key.keyboardModifiers());
            Settle();
        }
        return what.str();
    }

    // The test seeds this before the first Act. Adding, dropping or reordering a draw changes what
    // follows for the same seed.
    std::mt19937 random_;
};

TEST_F(MprPropertyTest, RandomReadingKeepsThePlanesOrthogonalAndTheGuidesOnTheCrosshair) {
    // Smaller views paint faster; the geometry does not care.
    window_->resize(1100, 760);
    Settle();
    Settle();
    // The first look comes once the window has its new size and the views what it queued.
    ASSERT_TRUE(WaitFor([&] { return window_->size() == QSize(1100, 760); }));
    ASSERT_TRUE(RunQueuedWork());
    Settle();
    const unsigned seed = Seed();
    random_.seed(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VELK_MPR_PROPERTY_SEED replays it)");
    SaveArtifact(*window_, "mpr-property-start");
    // Checked before any action, so that a fault already there is not blamed on the first one.
    ASSERT_EQ(BrokenMpr(phantom_.geometry), "");
    std::vector<std::string> recent;
    for (int step = 0; step < kActions; ++step) {
        recent.push_back(Act());
        // Keeps the five latest descriptions, the newest last.
        if (recent.size() > 5) recent.erase(recent.begin());
        // Checking after each action makes the last one listed the one after which the fault was
        // first seen. Steps count from 0, so "after action 7" means the eighth.
        const std::string broken = BrokenMpr(phantom_.geometry);
        if (!broken.empty()) {
            std::ostringstream last;
            for (const std::string& action : recent) last << "\n  " << action;
            // Must come before FAIL, which returns from the test at once.
            SaveArtifact(*window_, "mpr-property-failure");
            FAIL() << "after action " << step << ": " << broken << "\nlast actions:" << last.str();
        }
    }
    SaveArtifact(*window_, "mpr-property-end");
}

}  // namespace
}  // namespace velk::test
