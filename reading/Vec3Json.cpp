/*
 * Converts a three-component vector to and from a JSON array.
 */
#include "reading/Vec3Json.h"

namespace velk {

bool Vec3FromJson(const nlohmann::json& value, Vec3d& out) {
    if (!value.is_array() || value.size() != 3) return false;
    // All elements are checked before any is written, so [1, "a", 3] cannot leave out half filled.
    for (const auto& element : value)
        if (!element.is_number()) return false;
    for (std::size_t i = 0; i < 3; ++i) out[i] = value[i].get<double>();
    return true;
}

nlohmann::json Vec3ToJson(double x, double y, double z) {
    nlohmann::json array = nlohmann::json::array();
    for (const double v : {x, y, z})
        array.push_back(nlohmann::json(nlohmann::json::number_float_t{v}));
    return array;
}

}  // namespace velk
