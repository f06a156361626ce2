#pragma once

#include <filesystem>
#include <string_view>

namespace velk {

inline constexpr std::string_view kStagingInfix = ".staging-";
inline constexpr std::string_view kReplacedInfix = ".replaced-";

// A fresh sibling of the final directory: its name, the infix, the steady clock in
// nanoseconds, "-" and a process-wide count. The clock keeps processes apart.
std::filesystem::path MakeUniqueSiblingPath(const std::filesystem::path& finalDir,
                                            std::string_view infix);

// Removes the staging and replaced siblings that a writer which ended abnormally left
// behind. Only safe while the archive's lock is held: no live writer has any then.
void RemoveAbandonedStudyArchiveSiblings(const std::filesystem::path& finalDir);

}  // namespace velk
