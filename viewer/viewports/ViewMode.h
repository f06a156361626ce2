#pragma once

#include <cstdint>

namespace velk {

// What the workspace shows: nothing, a volumetric study in MPR and 3D, or a 2D review.
enum class ViewMode : std::int32_t {
    None = 0,
    Mpr = 1,
    TwoD = 2,
};

}  // namespace velk
