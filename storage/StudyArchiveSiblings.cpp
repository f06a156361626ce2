#include "storage/StudyArchiveSiblings.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace velk {

namespace {

std::atomic<std::uint64_t> siblingCount{0};

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The name is ours when it is the final name, an infix, an optionally negative number, "-"
// and a number; other directories that merely share the prefix are left alone.
bool IsSiblingName(std::string_view name, std::string_view finalName, std::string_view infix) {
    if (!name.starts_with(finalName) || !name.substr(finalName.size()).starts_with(infix)) {
        return false;
    }
    std::string_view rest = name.substr(finalName.size() + infix.size());
    if (rest.starts_with('-')) rest.remove_prefix(1);
    const std::size_t dash = rest.find('-');
    return dash != std::string_view::npos && IsDigits(rest.substr(0, dash)) &&
           IsDigits(rest.substr(dash + 1));
}

}  // namespace

std::filesystem::path MakeUniqueSiblingPath(const std::filesystem::path& finalDir,
                                            std::string_view infix) {
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    const std::uint64_t count = siblingCount.fetch_add(1);
    std::string name = finalDir.filename().string();
    name.append(infix);
    name += std::to_string(nanoseconds) + "-" + std::to_string(count);
    return finalDir.parent_path() / name;
}

void RemoveAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir) {
    namespace fs = std::filesystem;
    const std::string finalName = finalDir.filename().string();
    std::vector<fs::path> abandoned;
    std::error_code ec;
    fs::directory_iterator it(finalDir.parent_path(), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsSiblingName(name, finalName, kStagingInfix) ||
            IsSiblingName(name, finalName, kReplacedInfix)) {
            abandoned.push_back(it->path());
        }
    }
    for (const fs::path& path : abandoned) fs::remove_all(path, ec);
}

}  // namespace velk
