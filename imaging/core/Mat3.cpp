#include "imaging/core/Mat3.h"

namespace velk::img {

Mat3 Mat3::inverse() const {
    // Rows of the inverse are the cross products of column pairs over the determinant.
    const double det = determinant();
    const Vec3 r0 = cross(columns_[1], columns_[2]) / det;
    const Vec3 r1 = cross(columns_[2], columns_[0]) / det;
    const Vec3 r2 = cross(columns_[0], columns_[1]) / det;
    return Mat3{r0, r1, r2}.transposed();
}

}  // namespace velk::img
