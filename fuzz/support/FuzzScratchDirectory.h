#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velk::fuzz {

// A private folder under TMPDIR for targets whose code under test reads files by path. It is
// removed when the process exits normally; a crash leaves it behind, so scripts/fuzz.sh points
// TMPDIR at a folder of its own on tmpfs (no disk waits) and removes that.
class FuzzScratchDirectory {
public:
    static const std::filesystem::path& Path();

    // Writes (or replaces) Path()/relativeName, creating its folder; returns the full path.
    static std::filesystem::path WriteFile(const std::filesystem::path& relativeName,
                                           std::string_view bytes);
    static std::filesystem::path WriteFile(const std::filesystem::path& relativeName,
                                           const std::uint8_t* data, std::size_t size);

    // Removes everything inside Path()/relativeFolder and leaves the folder empty.
    static void Empty(const std::filesystem::path& relativeFolder);
};

}  // namespace velk::fuzz
