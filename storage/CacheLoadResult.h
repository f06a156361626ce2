#pragma once

#include <variant>

#include "storage/LoadError.h"
#include "storage/VELKVolumeData.h"

namespace velk {

// What one volume-cache load returns: the volume, or why there is none.
using CacheLoadResult = std::variant<VELKVolumeData, LoadError>;

}  // namespace velk
