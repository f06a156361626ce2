#pragma once

#include <string_view>

namespace velk {

class SessionLock;

// What follows the event loop, before main destroys the window, the data storage, the sign-in
// dialog and the client: our crash lock goes, telemetry records "app.shutdown" and flushes,
// and the log's last line is written and flushed.
void RecordCleanShutdown(SessionLock& sessionLock);

// After a cancelled sign-in: telemetry and the log are flushed, with the log's note of it.
void RecordCancelledSignIn();

// Waits, within the emitter's own exit bound, for telemetry's send, so that its outcome is
// logged first; then writes the last line, when there is one, and flushes the log.
void EndLogging(std::string_view lastLine = {});

}  // namespace velk
