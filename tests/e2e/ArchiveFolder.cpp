/*
 * Tells the state of a study archive from the file system: the archive folder itself and the
 * siblings named after it with ".staging-" or ".replaced-". From these it works out how far an
 * interrupted download had come, whether a commit has begun and which entries do not belong, and
 * it can damage one instance file on purpose. Nothing is remembered between calls, so an answer
 * holds only for the moment it was read.
 */
#include "ArchiveFolder.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <stdexcept>

#include "storage/FindReusableStudyArchive.h"

namespace velk::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kManifest = "archive-manifest.json";

// A manifest still under its .tmp name counts too, so a commit is seen before the manifest has its
// final name.
bool HoldsManifest(const fs::path& folder) {
    return fs::exists(folder / kManifest) || fs::exists(folder / (std::string(kManifest) + ".tmp"));
}

// For an archive "study" and ".staging-", "study.staging-1" matches. A listing error ends the
// search without throwing: a missing parent gives an empty list.
std::vector<fs::path> Siblings(const fs::path& archive, const std::string& infix) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = archive.filename().string() + infix;
    for (fs::directory_iterator it(archive.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
    }
    return found;
}

std::size_t InstanceFiles(const fs::path& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        count += it->path().extension() == ".dcm";
    return count;
}

}  // namespace

const char* KillLandingName(KillLanding landing) {
    switch (landing) {
        case KillLanding::BeforeTransfer:
            return "before the transfer";
        case KillLanding::MidTransfer:
            return "mid-transfer";
        case KillLanding::BuildingVolume:
            return "building the volume";
        case KillLanding::MidCommit:
            return "mid-commit";
        case KillLanding::AfterCommit:
            return "after the commit";
    }
    return "?";
}

// With three instances requested and no archive in place, a staging folder with two .dcm files
// means mid-transfer, with three building the volume, and with a manifest mid-commit.
KillLanding WhereTheKillLanded(const fs::path& archive, const StudyArchiveRequest& request) {
    const std::vector<fs::path> staging = Siblings(archive, ".staging-");
    const std::vector<fs::path> replaced = Siblings(archive, ".replaced-");
    if (!FindReusableStudyArchive(archive, request).empty()) {
        // A previous archive swapped out but not yet removed.
        return staging.empty() && replaced.empty() ? KillLanding::AfterCommit
                                                   : KillLanding::MidCommit;
    }
    if (!replaced.empty()) return KillLanding::MidCommit;
    if (staging.empty()) return KillLanding::BeforeTransfer;
    for (const fs::path& folder : staging) {
        if (HoldsManifest(folder)) return KillLanding::MidCommit;
        // Tested after the manifest, because a folder that has one may also hold the full count
        // and would be taken for the earlier step.
        if (InstanceFiles(folder) >= request.instanceIds.size()) return KillLanding::BuildingVolume;
    }
    return KillLanding::MidTransfer;
}

bool CommitBegun(const fs::path& archive) {
    for (const fs::path& folder : Siblings(archive, ".staging-"))
        if (HoldsManifest(folder)) return true;
    return false;
}

std::uint64_t ManifestInode(const fs::path& archive) {
    struct stat info {};
    return ::stat((archive / kManifest).c_str(), &info) == 0 ? info.st_ino : 0;
}

std::vector<std::string> ArchiveLeftovers(const fs::path& archive) {
    const std::string name = archive.filename().string();
    std::vector<std::string> left;
    // This iterator throws on an error, unlike the one in Siblings, so an unreadable parent cannot
    // pass for one with nothing left over.
    for (const auto& entry : fs::directory_iterator(archive.parent_path())) {
        const std::string entryName = entry.path().filename().string();
        if (entryName != name && entryName != name + ".lock") left.push_back(entryName);
    }
    return left;
}

std::vector<std::string> ArchiveStrayEntries(const fs::path& archive,
                                             const StudyArchiveRequest& request) {
    // Only surplus names are reported; a requested instance whose file is missing does not show up
    // here.
    std::set<std::string> expected{kManifest};
    for (const std::string& id : request.instanceIds) expected.insert(id + ".dcm");
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(archive)) {
        const std::string name = entry.path().filename().string();
        if (!expected.count(name)) stray.push_back(name);
    }
    return stray;
}

void DamageOneInstance(const fs::path& archive, const StudyArchiveRequest& request,
                       std::mt19937_64& random) {
    // Both bounds are inclusive, hence the minus one; the request must name at least one instance.
    std::uniform_int_distribution<std::size_t> pick(0, request.instanceIds.size() - 1);
    const fs::path file = StudyArchiveInstancePath(archive, request.instanceIds[pick(random)]);
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!stream) throw std::runtime_error("cannot damage " + file.string());
    const std::streamoff middle = static_cast<std::streamoff>(fs::file_size(file) / 2);
    stream.seekg(middle);
    // XOR with a non-zero constant changes any byte: 0x00 becomes 0x5A and 0xFF becomes 0xA5.
    const char byte = static_cast<char>(stream.get() ^ 0x5A);
    // Reading moved the position on by one, so without this seek the next byte would be
    // overwritten instead.
    stream.seekp(middle);
    stream.put(byte);
}

}  // namespace velk::test
