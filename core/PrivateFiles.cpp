/*
 * Creates a directory chain with owner-only mode, and replaces a file's content through a
 * temporary file renamed over it.
 */
#include "core/PrivateFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "core/TemporarySibling.h"
#include "core/WriteAll.h"

namespace velk {

bool CreatePrivateDirectories(const std::filesystem::path& dir, std::error_code& ec) {
    ec.clear();
    if (dir.empty()) {
        ec = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    std::filesystem::path current;
    for (const auto& part : dir.lexically_normal()) {
        current /= part;
        // An existing component, such as "/", gives EEXIST and keeps its mode. A plain file gives
        // EEXIST too, so the check after the loop is needed.
        if (::mkdir(current.c_str(), 0700) == 0) continue;
        if (errno != EEXIST) {
            ec.assign(errno, std::generic_category());
            return false;
        }
    }
    if (!std::filesystem::is_directory(dir, ec)) {
        // A plain file at dir yields false without an error, so one is set here.
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        return false;
    }
    return true;
}

bool WritePrivateFileAtomically(const std::filesystem::path& path, std::string_view text,
                                std::error_code& ec) {
    std::optional<TemporarySibling> temporary = TemporarySibling::Create(path, ec);
    if (!temporary) return false;
    int error = 0;
    // The data is synced before the rename; otherwise a power loss could leave path naming an
    // incomplete file.
    if (!WriteAll(temporary->fd(), text) || ::fsync(temporary->fd()) != 0) error = errno;
    if (error == 0) error = temporary->CloseAndRenameOver(path);
    if (error != 0) {
        ec.assign(error, std::generic_category());
        return false;
    }
    return true;
}

}  // namespace velk
