#pragma once

#include "imaging/core/TransferFunction.h"

#include <utility>

namespace velk::img {

// The preset modes of the 3D panel, by the number the panel stores.
enum class TransferFunctionMode : int {
    CtDefault = 0,
    CtBlackWhite = 1,
    CtThoraxLarge = 2,
    CtThoraxSmall = 3,
    CtBone = 4,
    CtBoneGradient = 5,
    CtCardiac = 6,
    MrGeneric = 7,
};

// The transfer function of a preset mode. CT modes are laid out in Hounsfield units; the
// generic mode spreads over the image's scalar range {min, max}, since its values have no
// fixed meaning. A mode outside 0..7 gives the CT default.
TransferFunction transferFunctionPreset(int mode, std::pair<double, double> scalarRange);

}  // namespace velk::img
