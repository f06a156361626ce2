#pragma once

namespace velk {

// Each window's private session folder in the system temporary directory: the name prefix
// (followed by six random characters) and the lock file inside that marks it as in use for
// as long as its window lives.
inline constexpr char kSessionWorkspacePrefix[] = "velk-viewer-session-";
inline constexpr char kSessionWorkspaceLockName[] = ".session.lock";

}  // namespace velk
