#pragma once

#include <cmath>

namespace velk::img {

// A point or direction in world millimetres (LPS).
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    // The index is not checked: anything other than 0 or 1 selects z.
    constexpr double operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
    constexpr double& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }

    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(double s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    constexpr Vec3& operator-=(const Vec3& o) { return *this = *this - o; }
    // Exact comparison without tolerance, so results that differ by rounding are unequal.
    constexpr bool operator==(const Vec3&) const = default;
};

constexpr Vec3 operator*(double s, const Vec3& v) {
    return v * s;
}

constexpr double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order matters: x cross y gives +z, y cross x gives -z.
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double norm(const Vec3& v) {
    return std::sqrt(dot(v, v));
}

// The unit vector along v; the zero vector stays zero.
inline Vec3 unit(const Vec3& v) {
    // A length of zero, or NaN, fails the test below and gives the zero vector instead of a
    // division. Components so tiny that their squares underflow to zero end up there too.
    const double length = norm(v);
    return length > 0.0 ? v / length : Vec3{};
}

// The unit vector along v; the zero vector when v is too short (1e-8 or less) to give a
// direction, so that a degenerate axis never turns into noise.
inline Vec3 unitOrZero(const Vec3& v) {
    const double length = norm(v);
    return length > 1e-8 ? v / length : Vec3{};
}

}  // namespace velk::img
