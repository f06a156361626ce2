#pragma once

#include <QMetaObject>
#include <QString>

#include <filesystem>
#include <optional>

#include "core/ExclusiveLockFile.h"

class QCoreApplication;

namespace velk {

// The crash lock "session.lock" in the config folder, flocked for the whole session. A lock
// file nobody holds was left by a run that died; one that is held belongs to a session still
// running (a second start by a launch link), which this process leaves alone.
class SessionLock {
public:
    // Takes the lock, emptying a stale one (logged as a warning). Failing to write it is
    // ignored: the next start then sees no lock.
    explicit SessionLock(const QString& configDir);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Whether the last run ended uncleanly: a lock was found that no running session held.
    bool previousSessionCrashed() const { return previousSessionCrashed_; }
    // Whether this process holds the lock (not when another session does).
    bool held() const { return file_.has_value(); }

    // Releases as soon as the application is about to quit, before the shutdown steps.
    void ReleaseOnQuit(QCoreApplication& application);
    // Removes the lock file if it is ours; someone else's lock, or none, is left as it is.
    void Release();

private:
    std::filesystem::path path_;
    std::optional<ExclusiveLockFile> file_;
    bool previousSessionCrashed_ = false;
    QMetaObject::Connection onQuit_;
};

}  // namespace velk
