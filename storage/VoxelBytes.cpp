/*
 * Owns one heap buffer and its length together: copies are deep, and a move or release takes the
 * pointer and sets the size to 0.
 */
#include "storage/VoxelBytes.h"

#include <algorithm>
#include <utility>

namespace velk {

VoxelBytes::VoxelBytes(std::size_t size)
    : bytes_(std::make_unique_for_overwrite<std::byte[]>(size)), size_(size) {}

VoxelBytes::VoxelBytes(const VoxelBytes& other) : VoxelBytes(other.size_) {
    std::copy_n(other.bytes_.get(), size_, bytes_.get());
}

VoxelBytes& VoxelBytes::operator=(const VoxelBytes& other) {
    // The copy is complete before the old bytes are replaced, so a failed allocation leaves this
    // object unchanged.
    if (this != &other) *this = VoxelBytes(other);
    return *this;
}

VoxelBytes::VoxelBytes(VoxelBytes&& other) noexcept
    : bytes_(std::move(other.bytes_)), size_(std::exchange(other.size_, 0)) {}

VoxelBytes& VoxelBytes::operator=(VoxelBytes&& other) noexcept {
    bytes_ = std::move(other.bytes_);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

std::unique_ptr<std::byte[]> VoxelBytes::release() {
    size_ = 0;
    return std::move(bytes_);
}

}  // namespace velk
