#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/ObserverList.h"
#include "imaging/core/Subscription.h"
#include "imaging/core/Vec3.h"
#include "imaging/views/SliceRenderer.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/PlaneVectorGeometry.h"

#include <QFlags>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace velk {

// What an operation of MprState changed, so that its users redo only what depends on it.
enum class MprChange : unsigned {
    Crosshair = 1u << 0,    // the crosshair point or its validity
    Slices = 1u << 1,       // a view's slice, orientation or camera, moved by the state
    Basis = 1u << 2,        // the rotation basis or its validity
    Slab = 1u << 3,         // the slab switch, method or a half-slice count
    ActivePlane = 1u << 4,  // the active plane
};
Q_DECLARE_FLAGS(MprChanges, MprChange)

// How a request to move the crosshair ended.
enum class CrosshairMove {
    Applied,
    Refused,  // the point lies outside the image: the source view should flash
    Ignored,  // nothing to move along (no valid crosshair, no plane or no spacing)
};

// The one place that holds the MPR geometry of the three views: the crosshair, the rotation
// basis of the three planes, the thick-slab settings and the active plane. It drives the
// views' navigators and cameras; views and overlays read it when they paint, and each
// subscriber hears once per operation what changed. It observes the views' steppers itself,
// so that a view paging on its own moves the crosshair without anyone calling back in.
class MprState {
public:
    using SlabHalfSlices = std::array<std::int32_t, 3>;

    static constexpr int kMaxSlabHalfSlices = 25;

    // Announcements come after the operation has ended, never from inside it.
    img::Subscription subscribe(std::function<void(MprChanges)> observer) {
        return observers_.subscribe(std::move(observer));
    }
    // How many operations were called from a subscriber while it was being told of a change:
    // each is a loop back into the state that the window's flow must never make.
    int reentries() const { return reentries_; }

    // Holds the announcements of the operations run while it lives back until it ends, so
    // that a gesture of several operations is told once.
    class [[nodiscard]] AnnouncementGroup {
    public:
        explicit AnnouncementGroup(MprState& state) : state_(state) { ++state_.heldAnnouncements_; }
        ~AnnouncementGroup() {
            --state_.heldAnnouncements_;
            state_.notify({});
        }
        AnnouncementGroup(const AnnouncementGroup&) = delete;
        AnnouncementGroup& operator=(const AnnouncementGroup&) = delete;

    private:
        MprState& state_;
    };

    // The renderer of a plane's view, null while the view does not exist. The state follows
    // the view's stepper from now on.
    void setView(MprPlane plane, img::SliceRenderer* renderer);
    img::SliceRenderer* view(MprPlane plane) const;
    // The displayed image's geometry, against which crosshair moves are checked.
    void setImageGeometry(std::optional<img::ImageGeometry> geometry);

    // Forgets the crosshair, the recorded slices and the rotation basis; the slab stays.
    void resetViewerState();

    MprPlane activePlane() const { return activePlane_; }
    void setActivePlane(MprPlane plane);

    // Crosshair and slice navigation.
    const img::Vec3& crosshair() const { return crosshair_; }
    bool crosshairValid() const { return crosshairValid_; }
    // Makes the point the crosshair without a check and selects the slice through it in every
    // view; the crosshair then lies on the new slice of each view whose slice changed.
    void applyCrosshairPosition(const img::Vec3& point);
    // As applyCrosshairPosition, unless the point lies outside the image.
    CrosshairMove setCrosshairPosition(const img::Vec3& point);
    // Moves the crosshair by a number of slice spacings along the plane's current normal.
    CrosshairMove stepCrosshairAlongNormal(MprPlane plane, double slices);
    // Records each view's slice position; stops at the first missing view.
    void captureSlicePositions();
    // Puts the crosshair onto the current slice of every view whose slice moved since the last
    // record; for the views' stepper observers. Nothing while a rotation re-orients the views.
    void syncCrosshairToSlices();
    // The image spacing along the normal of the plane's current slice; 0 without an image,
    // a view or a plane.
    double sliceSpacingMm(MprPlane plane) const;

    // Coupled rotation.
    const MprPlaneBases& mprBasis() const { return mprBasis_; }
    bool mprBasisValid() const { return mprBasisValid_; }
    bool applyingMprRotation() const { return applyingMprRotation_; }
    // Takes the views' current orientation as the basis when all three are valid and
    // orthogonal; clears the basis otherwise. Returns whether the basis is valid.
    bool captureMprOrthogonalBaseline();
    // A rotate step of the guides in ownPlane's view by increment radians (screen angle): the
    // two other planes turn about ownPlane's normal by -increment and re-orient through the
    // crosshair. Returns whether the basis changed.
    bool rotateGuides(MprPlane ownPlane, double increment);
    // Re-orients the views (all but skipped) to the basis through the crosshair, keeping the
    // crosshair at the same screen point in every view. Needs a valid basis and crosshair and
    // all three views; returns whether it ran.
    bool applyMprRotation(std::optional<MprPlane> skipped = std::nullopt);
    // A stored basis, as a reading position brings it back; refused unless all three bases
    // are valid and mutually orthogonal.
    bool restoreMprBasis(const MprPlaneBases& bases);
    // The plane's stored axes while the basis is valid.
    std::optional<PlaneBasis> storedPlaneAxes(MprPlane plane) const;

    // Thick slab.
    bool slabEnabled() const { return slabEnabled_; }
    void setSlabEnabled(bool enabled);
    std::uint32_t slabMethod() const { return slabMethod_; }
    void setSlabMethod(std::uint32_t method);
    std::int32_t slabHalfSlices(MprPlane plane) const;
    const SlabHalfSlices& slabHalfSlices() const { return slabHalfSlices_; }
    // Stores n clamped to 0..kMaxSlabHalfSlices; returns whether the stored value changed.
    bool setSlabHalfSlices(MprPlane plane, int n);
    // A stored view state's slab, taken as it is (its reader allows more half-slices).
    void restoreSlab(bool enabled, const SlabHalfSlices& halfSlices);
    // Half the slab's thickness, (n + 0.5) slice spacings, while the slab is on with n >= 1;
    // 0 otherwise. Also how far from the plane a measurement still shows in the view.
    double slabHalfWidthMm(MprPlane plane) const;
    // That half-width as seen in another view: logical pixels along the plane's normal at
    // the crosshair, with that view's renderer and device pixel ratio.
    double slabHalfWidthPixels(MprPlane plane, const img::SliceRenderer& viewRenderer,
                               double devicePixelRatio) const;

private:
    using SlicePositions = std::array<int, 3>;

    // Marks a public operation: one that starts during an announcement is a re-entry.
    class Operation {
    public:
        explicit Operation(MprState& state) {
            if (state.announcing_) ++state.reentries_;
        }
    };

    // A view's stepper moved on its own.
    void followSteppedView();
    // Puts the crosshair onto the slices that moved since the last record, and records them.
    MprChanges followMovedSlices();

    MprChanges placeCrosshair(const img::Vec3& point);
    SlicePositions currentSlicePositions() const;
    // Projects the crosshair onto the current slice of each view whose position differs from
    // before, unless that would take it out of the image.
    MprChanges projectCrosshairOntoMovedSlices(const SlicePositions& before);
    MprChanges takeBaselineFromViews();
    bool reorientViews(std::optional<MprPlane> skipped);
    // Tells the subscribers, unless the state is still driving the views: changes reported
    // meanwhile (from the views' steppers) go out with the driving operation's own.
    void notify(MprChanges changes);

    std::array<img::SliceRenderer*, 3> views_{};
    std::optional<img::ImageGeometry> imageGeometry_;
    img::ObserverList<MprChanges> observers_;
    std::array<img::Subscription, 3> stepperSubscriptions_;
    MprChanges pending_;
    int drivingViews_ = 0;
    int heldAnnouncements_ = 0;
    bool announcing_ = false;
    int reentries_ = 0;

    MprPlane activePlane_ = MprPlane::Axial;

    img::Vec3 crosshair_;
    bool crosshairValid_ = false;
    SlicePositions recordedSlicePositions_{};
    bool slicePositionsRecorded_ = false;

    MprPlaneBases mprBasis_{};
    bool mprBasisValid_ = false;
    bool applyingMprRotation_ = false;

    bool slabEnabled_ = false;
    std::uint32_t slabMethod_ = 1;
    SlabHalfSlices slabHalfSlices_{2, 2, 2};
};

}  // namespace velk

Q_DECLARE_OPERATORS_FOR_FLAGS(velk::MprChanges)
