#pragma once

#include <string>
#include <vector>

namespace velk::gateway {

// A minimal Word document (stored zip: content types, package relations, one document part)
// with one paragraph per line, the first one bold as the title.
std::string BuildDocx(const std::vector<std::string>& lines);

}  // namespace velk::gateway
