/*
 * Gives the storage size and the printed name of a voxel type.
 */
#include "imaging/core/PixelType.h"

namespace velk::img {

std::size_t bytesPerVoxel(PixelType type) {
    // sizeof does not evaluate its operand, so the null tag is never dereferenced; only its type
    // counts.
    return withPixelType(type, [](auto tag) { return sizeof(*tag); });
}

std::string_view pixelTypeName(PixelType type) {
    switch (type) {
        case PixelType::Int16:
            return "int16";
        case PixelType::UInt16:
            return "uint16";
        case PixelType::UInt8:
            return "uint8";
        case PixelType::Int32:
            return "int32";
        case PixelType::Float32:
            break;
    }
    return "float32";
}

}  // namespace velk::img
