#pragma once

#include <QSize>

#include <vector>

namespace velk::img {

// What a picture shows before its level window and table: the sampled or slab-combined value
// of every pixel, row by row from the top, NaN where no sample lies inside the image. A view
// keeps it to recolour the picture without sampling again.
struct ScalarSlice {
    QSize size;
    std::vector<float> values;
};

}  // namespace velk::img
