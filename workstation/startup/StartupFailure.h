#pragma once

#include <QString>

namespace velk {

class SessionLock;

// When the workspace window cannot be built (no private session folder, a session without an
// organization): the error is logged, the user told in a critical box, our crash lock removed
// (this is a deliberate end, not a crash) and telemetry and the log flushed, so that main can
// end with kExitWorkspaceFailed instead of the process being torn down by the exception.
void ReportWorkspaceFailure(SessionLock& sessionLock, const QString& reason);

}  // namespace velk
