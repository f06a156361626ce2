/*
 * Passes the message to std::runtime_error and keeps status and code beside it.
 */
#include "api/VelkApiError.h"

#include <utility>

namespace velk {

VelkApiError::VelkApiError(int status, const std::string& message, std::string code)
    : std::runtime_error(message), status_(status), code_(std::move(code)) {}

}  // namespace velk
