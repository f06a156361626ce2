#pragma once

#include <cstddef>
#include <memory>

namespace velk {

// The voxel bytes a loader fills. They are allocated without zeroing, since every byte is
// written, so that the threads that fill them are the first to touch their pages: zeroing a
// study-sized buffer on one thread took longer than all the rest of a cache load.
class VoxelBytes {
public:
    VoxelBytes() = default;
    explicit VoxelBytes(std::size_t size);
    VoxelBytes(const VoxelBytes& other);
    VoxelBytes& operator=(const VoxelBytes& other);
    VoxelBytes(VoxelBytes&& other) noexcept;
    VoxelBytes& operator=(VoxelBytes&& other) noexcept;
    ~VoxelBytes() = default;

    std::byte* data() { return bytes_.get(); }
    const std::byte* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Hands the bytes over and is empty afterwards.
    std::unique_ptr<std::byte[]> release();

private:
    std::unique_ptr<std::byte[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace velk
