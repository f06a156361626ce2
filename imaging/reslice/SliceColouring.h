#pragma once

#include "imaging/reslice/ResliceColourMap.h"
#include "imaging/reslice/ScalarSlice.h"

#include <cstddef>

namespace velk::img {

// Colours rows [rowBegin, rowEnd) of a scalar slice into the ARGB32 (premultiplied) picture
// whose first row starts at bits: NaN pixels become transparent, every other value takes the
// colour a fused reslice gives it. May run on several threads at once.
void colourSliceRows(const ScalarSlice& slice, const ColourMap& colour, int rowBegin, int rowEnd,
                     unsigned char* bits, std::ptrdiff_t bytesPerLine);

}  // namespace velk::img
