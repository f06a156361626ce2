#pragma once

namespace velk {

// The angle arithmetic of a rotation drag about the crossing point, in radians.

// A step between two atan2 angles brought into [-pi, pi], so that passing the direction where
// atan2 jumps from pi to -pi is a small step, not a full turn.
double WrappedAngleStep(double step);

// The rotation to report for an accumulated drag angle: itself, or while snapping the nearest
// multiple of 15 degrees (halves away from zero).
double SnappedRotation(double accumulated, bool snap);

}  // namespace velk
