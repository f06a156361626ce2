/*
 * Fills the field map of a log line; numbers become decimal text and pass through the string
 * overload.
 */
#include "core/LogFields.h"

namespace velk {

LogFields& AddLogField(LogFields& fields, std::string key, std::string value) {
    // emplace leaves an existing key's value alone, so the first value wins.
    fields.emplace(std::move(key), std::move(value));
    return fields;
}

LogFields& AddLogField(LogFields& fields, std::string key, int value) {
    return AddLogField(fields, std::move(key), std::to_string(value));
}

LogFields& AddLogField(LogFields& fields, std::string key, std::int64_t value) {
    return AddLogField(fields, std::move(key), std::to_string(value));
}

}  // namespace velk
