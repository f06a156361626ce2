#pragma once

namespace velk {

// What the workspace window shows: no study, a volume in MPR, or the 2D review of a
// non-volumetric study.
enum class ViewMode {
    None = 0,
    Mpr = 1,
    TwoD = 2,
};

}  // namespace velk
