#pragma once

#include <array>

#include <nlohmann/json.hpp>

namespace velk {

using Vec3d = std::array<double, 3>;

// True and x, y, z written when value is an array of exactly three numbers of any JSON number
// type; otherwise false with out untouched.
bool Vec3FromJson(const nlohmann::json& value, Vec3d& out);

// [x, y, z] as three floating-point numbers, so whole values still read back as doubles.
nlohmann::json Vec3ToJson(double x, double y, double z);

}  // namespace velk
