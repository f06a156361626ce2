#pragma once

#include <QString>

#include <string>

namespace velk {

// An id as one URL path segment: RFC 3986 unreserved characters stay, every other UTF-8 byte
// becomes "%XX" with upper-case hex, so "/" or "?" in an id can never change the path.
QString PercentEncodePathSegment(const std::string& id);

}  // namespace velk
