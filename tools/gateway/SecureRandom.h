#pragma once

#include <cstddef>
#include <string>

namespace velk::gateway {

// Lower-case hex of `bytes` bytes from the operating system's CSPRNG; throws when it fails.
std::string RandomHex(std::size_t bytes);

}  // namespace velk::gateway
