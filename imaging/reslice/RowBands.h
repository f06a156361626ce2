#pragma once

#include "imaging/core/WorkerPool.h"

#include <algorithm>

namespace velk::img {

// How the reslice threads share a picture's rows: a few bands per thread even out the rows
// that cost more (longer inside spans).
struct RowBands {
    int height = 0;
    int count = 0;

    static RowBands of(int height, const WorkerPool& pool) {
        return {height, std::min(height, pool.threadCount() * 4)};
    }
    int firstRow(int band) const { return height * band / count; }
    int endRow(int band) const { return firstRow(band + 1); }
};

}  // namespace velk::img
