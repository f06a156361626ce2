/*
 * Saves each report version as its own file and records it in an append-only list in the report's
 * folder. Adding a version writes the document, hashes it and only then appends the list entry, so
 * a failure on the way leaves at most a file the list does not mention. The newest version is
 * found by reading the list, and a document is then read by its version id.
 */
#include "tools/gateway/ReportStore.h"

#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/PrivateFiles.h"
#include "storage/FileDigest.h"
#include "tools/gateway/JsonLinesFile.h"
#include "tools/gateway/SecureRandom.h"

namespace velk::gateway {

namespace {

void WriteWhole(const std::filesystem::path& path, const std::string& bytes) {
    // Written under a temporary name and renamed, so a version file is never seen half-written.
    const auto temporary = path.parent_path() / (path.filename().string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // The flush brings a write error to light before the rename, and the end of this block
        // closes the stream before the file is moved.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    // Access is narrowed to the owner while the file still has its temporary name, so the final
    // name never appears with wider permissions.
    std::filesystem::permissions(
        temporary, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(temporary, path);
}

}  // namespace

ReportVersion ReportStore::AddVersion(const std::string& reportId, const std::string& bytes,
                                      const std::string& userId) {
    const auto folder = root_ / reportId;
    std::error_code ec;
    if (!CreatePrivateDirectories(folder, ec))
        throw std::runtime_error("cannot create " + folder.string());
    ReportVersion version{"ver-" + RandomHex(12), {}, bytes.size(), UtcTimestamp(), userId};
    const auto file = folder / (version.versionId + ".docx");
    // Held until the list entry is written, so Latest cannot read a half-appended line and entries
    // from two callers cannot mix.
    std::lock_guard lock(mutex_);
    WriteWhole(file, bytes);
    // Hashes the file as read back from disk, so the recorded digest describes what was stored and
    // not just the bytes in memory.
    const FileDigest digest = Sha256HexOfFile(file);
    if (digest.failure != DigestFailure::None)
        throw std::runtime_error("cannot hash " + file.string());
    version.sha256 = digest.hex;
    JsonLinesFile(folder / "versions.jsonl")
        .Append({{"versionId", version.versionId},
                 {"sha256", version.sha256},
                 {"size", version.size},
                 {"savedAt", version.savedAt},
                 {"userId", version.userId}});
    return version;
}

std::optional<ReportVersion> ReportStore::Latest(const std::string& reportId) const {
    std::lock_guard lock(mutex_);
    std::ifstream in(root_ / reportId / "versions.jsonl");
    std::optional<ReportVersion> latest;
    for (std::string line; std::getline(in, line);) {
        const auto record = nlohmann::json::parse(line, nullptr, false);
        // A damaged line parses to a discarded value and is skipped. The last readable entry wins,
        // and a missing or empty list gives nothing.
        if (!record.is_object()) continue;
        latest = ReportVersion{record.value("versionId", ""), record.value("sha256", ""),
                               record.value("size", std::uint64_t{0}), record.value("savedAt", ""),
                               record.value("userId", "")};
    }
    return latest;
}

std::optional<std::string> ReportStore::Read(const std::string& reportId,
                                             const std::string& versionId) const {
    // Needs no lock, because a version file appears under its final name only when complete.
    std::ifstream in(root_ / reportId / (versionId + ".docx"), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace velk::gateway
