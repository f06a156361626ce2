/*
 * Declares the store that keeps report documents and their version records, with one mutex
 * guarding the writing and reading of the list.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace velk::gateway {

struct ReportVersion {
    std::string versionId;
    std::string sha256;
    std::uint64_t size = 0;
    std::string savedAt;
    std::string userId;
};

// Report documents on disk: <root>/<reportId>/<versionId>.docx, each version immutable, listed
// with its SHA-256 in <root>/<reportId>/versions.jsonl.
class ReportStore {
public:
    explicit ReportStore(std::filesystem::path root) : root_(std::move(root)) {}

    // Blocks until the version is stored and listed, and throws when the folder, the file or the
    // hash fails.
    ReportVersion AddVersion(const std::string& reportId, const std::string& bytes,
                             const std::string& userId);
    std::optional<ReportVersion> Latest(const std::string& reportId) const;
    std::optional<std::string> Read(const std::string& reportId,
                                    const std::string& versionId) const;
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
    // Mutable so that the const Latest can lock it; one mutex serves all reports.
    mutable std::mutex mutex_;
};

}  // namespace velk::gateway
