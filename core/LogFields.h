#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velk {

// The flat string map of one log line, in byte-wise key order.
using LogFields = std::map<std::string, std::string>;

// Each adds the key only when it is not there yet, and returns the map for chaining.
LogFields& AddLogField(LogFields& fields, std::string key, std::string value);
LogFields& AddLogField(LogFields& fields, std::string key, int value);
LogFields& AddLogField(LogFields& fields, std::string key, std::int64_t value);

}  // namespace velk
