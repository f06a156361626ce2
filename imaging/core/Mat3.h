/*
 * Small matrix arithmetic built on column storage: a vector product is a weighted sum of the
 * columns, and a matrix product applies that to each column of the right-hand matrix.
 */
#pragma once

#include "imaging/core/Vec3.h"

#include <array>

namespace velk::img {

// A 3x3 matrix stored as three columns.
class Mat3 {
public:
    constexpr Mat3() : columns_{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}} {}
    constexpr Mat3(const Vec3& c0, const Vec3& c1, const Vec3& c2) : columns_{c0, c1, c2} {}

    static constexpr Mat3 identity() { return Mat3{}; }
    static constexpr Mat3 diagonal(const Vec3& d) {
        return Mat3{Vec3{d.x, 0, 0}, Vec3{0, d.y, 0}, Vec3{0, 0, d.z}};
    }

    // Indices run from 0 to 2 and are not checked.
    constexpr const Vec3& column(int c) const { return columns_[c]; }
    constexpr Vec3 row(int r) const { return {columns_[0][r], columns_[1][r], columns_[2][r]}; }
    constexpr double operator()(int r, int c) const { return columns_[c][r]; }

    constexpr Vec3 operator*(const Vec3& v) const {
        return columns_[0] * v.x + columns_[1] * v.y + columns_[2] * v.z;
    }
    // The right-hand matrix acts on a vector first: (A * B) * v equals A * (B * v), up to
    // rounding.
    constexpr Mat3 operator*(const Mat3& m) const {
        return {*this * m.columns_[0], *this * m.columns_[1], *this * m.columns_[2]};
    }
    // The constructor takes columns, so handing it the rows is what transposes.
    constexpr Mat3 transposed() const { return {row(0), row(1), row(2)}; }
    // The triple product of the columns: diagonal (2, 3, 4) gives (2, 0, 0) . (12, 0, 0) = 24.
    constexpr double determinant() const {
        return dot(columns_[0], cross(columns_[1], columns_[2]));
    }
    // The inverse through the adjugate; a singular matrix gives non-finite entries.
    Mat3 inverse() const;

    constexpr bool operator==(const Mat3&) const = default;

private:
    std::array<Vec3, 3> columns_;
};

}  // namespace velk::img
