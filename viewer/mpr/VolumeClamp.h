#pragma once

#include "imaging/core/ImageGeometry.h"
#include "imaging/core/PlaneGeometry.h"
#include "imaging/core/Vec3.h"

#include <optional>

namespace velk {

// The point of plane nearest to point that lies inside the volume's box (the voxels' extent,
// half a voxel beyond the outer centres): point itself when it is inside, none when the plane
// misses the box. Moving along the plane keeps a view's own slice where it is.
std::optional<img::Vec3> ClampToVolumeOnPlane(const img::ImageGeometry& volume,
                                              const img::PlaneGeometry& plane,
                                              const img::Vec3& point);

}  // namespace velk
