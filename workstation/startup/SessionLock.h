#pragma once

#include <QString>

class QCoreApplication;

namespace velk {

// The crash lock "session.lock" in the config folder: it exists while a session runs, so
// finding it at start means the last run did not end cleanly.
QString SessionLockPath(const QString& configDir);

// Notes a lock left by an earlier run (logged as a warning) and writes a fresh one. Returns
// whether the last run ended uncleanly. Failing to write the lock is ignored: the next start
// then sees no lock.
bool TakeSessionLock(const QString& configDir);

// Removes the lock as soon as the application is about to quit, before the shutdown steps.
void RemoveSessionLockOnQuit(QCoreApplication& application, const QString& configDir);

// Removes the lock; a missing lock is fine.
void RemoveSessionLock(const QString& configDir);

}  // namespace velk
