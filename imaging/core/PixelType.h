#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velk::img {

// The scalar voxel types an image can hold.
enum class PixelType { Int16, UInt16, UInt8, Int32, Float32 };

std::size_t bytesPerVoxel(PixelType type);
// "int16", "uint16", "uint8", "int32", "float32".
std::string_view pixelTypeName(PixelType type);

// Calls f with a null pointer of the C++ type that stores the pixel type, so one template
// serves every type.
template <typename F>
decltype(auto) withPixelType(PixelType type, F&& f) {
    switch (type) {
        case PixelType::Int16:
            return f(static_cast<const std::int16_t*>(nullptr));
        case PixelType::UInt16:
            return f(static_cast<const std::uint16_t*>(nullptr));
        case PixelType::UInt8:
            return f(static_cast<const std::uint8_t*>(nullptr));
        case PixelType::Int32:
            return f(static_cast<const std::int32_t*>(nullptr));
        case PixelType::Float32:
            break;
    }
    return f(static_cast<const float*>(nullptr));
}

}  // namespace velk::img
