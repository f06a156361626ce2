/*
 * Builds the reader chain's exception: the message goes to std::runtime_error, the numbers into
 * public fields.
 */
#include "storage/VELKError.h"

#include <utility>

namespace velk {

VELKError::VELKError(std::uint32_t stage, std::uint32_t code, std::string message,
                     std::int32_t chunkIndex)
    : std::runtime_error(std::move(message)), stage(stage), code(code), chunkIndex(chunkIndex) {}

}  // namespace velk
