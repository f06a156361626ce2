#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace velk {

// A file opened for reading that cannot stall its reader: named pipes and devices are refused
// at the open, without waiting, since a pipe holds the open until some writer comes and a
// device need never end its reads. A directory opens as open(2) opens it, and fails to read.
class ReadOnlyFile {
public:
    // Nothing when path (symbolic links followed) cannot be opened or is a pipe or a device.
    static std::optional<ReadOnlyFile> Open(const std::filesystem::path& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&&) = delete;
    ~ReadOnlyFile();

    // Reads up to size bytes, fewer only at the end of the file; nothing on a read error.
    std::optional<std::size_t> Read(void* data, std::size_t size);

private:
    explicit ReadOnlyFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace velk
