#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velk {

// Whether chunk digests must be present; any other value acts as VerifyWhenPresent.
enum class Sha256Policy : std::uint32_t {
    VerifyWhenPresent = 0,
    Required = 1,
};

// Told each run of a chunk's voxels (of the manifest's dtype, a whole number of them) as soon
// as it is inflated into place, while it is still in the processor's cache, on the thread that
// inflated it; several threads may call it at once, and it must not throw.
using VoxelsInflatedObserver =
    std::function<void(const std::string& dtype, const std::byte* voxels, std::size_t bytes)>;

struct ReaderOptions {
    std::uint64_t maxDecodedBytes = 0;  // the limit itself is allowed; 0 is refused
    Sha256Policy sha256Policy = Sha256Policy::VerifyWhenPresent;
    VoxelsInflatedObserver onVoxelsInflated{};
};

}  // namespace velk
