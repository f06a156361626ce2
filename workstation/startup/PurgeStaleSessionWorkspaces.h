#pragma once

#include <filesystem>

namespace velk {

// Removes what earlier runs left in the temporary directory: every folder named
// "velk-viewer-session-" followed by anything (case-sensitive) that is a real folder, not a
// link to one, belongs to the current user, was last modified more than a day ago, and whose
// lock no live window holds. A running instance's folder stays however old it is. Errors are
// ignored; it never throws.
void PurgeStaleSessionWorkspaces(const std::filesystem::path& temporaryDirectory);

}  // namespace velk
