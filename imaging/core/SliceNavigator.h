#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/SliceStack.h"
#include "imaging/core/Stepper.h"
#include "imaging/core/ViewDirection.h"

#include <optional>

namespace velk::img {

// Which slice of its input a view shows. The stack is rebuilt by update() and
// reorientSlices(); the current plane is read from the stepper at call time, so stepper
// observers already see the new plane.
class SliceNavigator {
public:
    void setInputGeometry(const ImageGeometry& geometry) { input_ = geometry; }
    void clearInputGeometry();
    const std::optional<ImageGeometry>& inputGeometry() const { return input_; }

    void setViewDirection(ViewDirection direction) { direction_ = direction; }
    ViewDirection viewDirection() const { return direction_; }
    // How Original planes are turned: a back side is mirrored, rotated is turned by 180 degrees.
    void setOriginalOrientation(bool frontSide, bool rotated);

    // Rebuilds the stack from the input and the view direction and shows its middle slice.
    void update();
    // Oblique slices through centre spanning u and v over the input box, at the slice
    // through centre.
    void reorientSlices(const Vec3& centre, const Vec3& u, const Vec3& v);
    // The nearest slice to a world point, clamped to the stack.
    void selectSliceByPoint(const Vec3& world);

    const std::optional<SliceStack>& stack() const { return stack_; }
    std::optional<PlaneGeometry> currentPlane() const;
    Stepper& stepper() { return stepper_; }
    const Stepper& stepper() const { return stepper_; }

private:
    std::optional<ImageGeometry> input_;
    ViewDirection direction_ = ViewDirection::Axial;
    bool frontSide_ = true;
    bool rotated_ = false;
    std::optional<SliceStack> stack_;
    Stepper stepper_;
};

}  // namespace velk::img
