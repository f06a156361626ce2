#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk {

inline constexpr std::string_view kStagingInfix = ".staging-";
inline constexpr std::string_view kReplacedInfix = ".replaced-";

// A fresh sibling of the final directory: its name, the infix, the steady clock in
// nanoseconds, "-" and a process-wide count. The clock keeps processes apart.
std::filesystem::path MakeUniqueSiblingPath(const std::filesystem::path& finalDir,
                                            std::string_view infix);

// Tidies up after a writer that ended abnormally: when the final directory is missing, a
// complete archive of the study that was moved aside is renamed back; every other staging and
// replaced sibling is removed. Only safe while the archive's lock is held: no live writer has
// any then.
void RecoverAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir,
                                          const std::string& studyInstanceUID);

// The same recovery for a reader that reuses the archive and so begins no transaction: a
// writer killed after putting its archive in place may have left the old one beside it. Runs
// only when such siblings exist and the lock is free at once; never waits, never throws.
void TidyAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir,
                                       const std::string& studyInstanceUID);

}  // namespace velk
