#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/ExclusiveLockFile.h"

namespace velk {

// The private (0600) temporary file "<target>.tmp-XXXXXX" through which an atomic write replaces
// its target.
// Liveness: its writer flocks it for its whole life and a dead writer's lock is gone, so a
// sibling that can be locked is stale.
class TemporarySibling {
public:
    // Removes the target's stale siblings, then makes a fresh one, open for writing and locked.
    static std::optional<TemporarySibling> Create(const std::filesystem::path& target,
                                                  std::error_code& ec);

    ~TemporarySibling();
    TemporarySibling(TemporarySibling&& other) noexcept;
    TemporarySibling& operator=(TemporarySibling&&) = delete;
    TemporarySibling(const TemporarySibling&) = delete;
    TemporarySibling& operator=(const TemporarySibling&) = delete;

    int fd() const { return fd_; }
    // Closes the file (where a delayed write error shows) and renames it over the target; the lock
    // is held until the rename is done. Returns 0 or the errno; on failure the file is removed.
    int CloseAndRenameOver(const std::filesystem::path& target);

private:
    TemporarySibling(std::string path, int fd, ExclusiveLockFile lock);

    std::string path_;
    int fd_;
    std::optional<ExclusiveLockFile> lock_;
};

// Removes every "<target>.tmp-XXXXXX" regular file that no live writer holds; ignores errors.
void RemoveStaleTemporarySiblings(const std::filesystem::path& target);

}  // namespace velk
