#pragma once

#include <cstdint>

namespace velk {

// Whether chunk digests must be present; any other value acts as VerifyWhenPresent.
enum class Sha256Policy : std::uint32_t {
    VerifyWhenPresent = 0,
    Required = 1,
};

struct ReaderOptions {
    std::uint64_t maxDecodedBytes = 0;  // the limit itself is allowed; 0 is refused
    Sha256Policy sha256Policy = Sha256Policy::VerifyWhenPresent;
};

}  // namespace velk
