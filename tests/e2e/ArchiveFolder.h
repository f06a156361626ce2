#pragma once

// What the workstation's study archive holds on disk, read by the end-to-end kill trials
// between a kill and the next start.

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/StudyArchiveRequest.h"

namespace velk::test {

// Where in a download into the archive a kill landed, told by what it left on disk: a rename
// is all or nothing, so the folder shows the step the writer had reached.
enum class KillLanding { BeforeTransfer, MidTransfer, BuildingVolume, MidCommit, AfterCommit };
inline constexpr int kKillLandings = 5;
const char* KillLandingName(KillLanding landing);

KillLanding WhereTheKillLanded(const std::filesystem::path& archive,
                               const StudyArchiveRequest& request);

// Whether a staging folder beside the archive holds a manifest: the commit has begun.
bool CommitBegun(const std::filesystem::path& archive);
// The inode of the archive's manifest, 0 when it has none: a commit puts a new one in place.
std::uint64_t ManifestInode(const std::filesystem::path& archive);

// The names beside the archive other than its own folder and its lock file, which stays.
std::vector<std::string> ArchiveLeftovers(const std::filesystem::path& archive);
// The archive's own entries besides the manifest and the request's instance files.
std::vector<std::string> ArchiveStrayEntries(const std::filesystem::path& archive,
                                             const StudyArchiveRequest& request);

// Changes one byte in the middle of one instance file, keeping its size: only its digest
// tells.
void DamageOneInstance(const std::filesystem::path& archive, const StudyArchiveRequest& request,
                       std::mt19937_64& random);

}  // namespace velk::test
