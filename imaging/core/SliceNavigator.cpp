/*
 * Turns an input geometry and a view direction into a slice stack, with a stepper holding the
 * position in it. Setters only store their values; update() must follow for them to reach the
 * stack.
 */
#include "imaging/core/SliceNavigator.h"

namespace velk::img {

void SliceNavigator::clearInputGeometry() {
    input_.reset();
}

void SliceNavigator::setOriginalOrientation(bool frontSide, bool rotated) {
    frontSide_ = frontSide;
    rotated_ = rotated;
}

void SliceNavigator::update() {
    if (!input_) {
        stack_.reset();
        stepper_.set(0, 0);
        return;
    }
    // The stack is replaced before the stepper is set, because stepper observers may read
    // currentPlane().
    stack_ = direction_ == ViewDirection::Original
                 ? SliceStack::original(*input_, frontSide_, rotated_)
                 : SliceStack::standard(*input_, direction_);
    // The middle rounds up for even counts: both 4 and 5 slices start at index 2.
    stepper_.set(stack_->count() / 2, stack_->count());
}

void SliceNavigator::reorientSlices(const Vec3& centre, const Vec3& u, const Vec3& v) {
    // Unlike update(), this leaves the existing stack in place when there is no input.
    if (!input_) {
        return;
    }
    stack_ = SliceStack::reoriented(centre, u, v, *input_);
    stepper_.set(stack_->nearestSlice(centre), stack_->count());
}

void SliceNavigator::selectSliceByPoint(const Vec3& world) {
    if (stack_) {
        stepper_.setPos(stack_->nearestSlice(world));
    }
}

std::optional<PlaneGeometry> SliceNavigator::currentPlane() const {
    if (!stack_) {
        return std::nullopt;
    }
    return stack_->plane(stepper_.pos());
}

}  // namespace velk::img
