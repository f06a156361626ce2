#pragma once

#include <QString>

namespace velk {

// What follows the event loop, before main destroys the window, the data storage, the sign-in
// dialog and the client: the crash lock goes, telemetry records "app.shutdown" and flushes,
// and the log's last line is written and flushed.
void RecordCleanShutdown(const QString& configDir);

// After a cancelled sign-in: telemetry and the log are flushed, with the log's note of it.
void RecordCancelledSignIn();

}  // namespace velk
