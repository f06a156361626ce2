/*
 * Numbers the log severities in rising order, so levels compare directly.
 */
#pragma once

#include <cstdint>

namespace velk {

enum class LogLevel : std::int32_t { Debug = 0, Info = 1, Warn = 2, Error = 3, Fatal = 4 };

}  // namespace velk
