#include "workstation/startup/SessionLock.h"

#include <QCoreApplication>

#include <system_error>
#include <utility>

#include "core/Logger.h"
#include "core/PrivateFiles.h"
#include "workstation/startup/StartupPaths.h"
#include "workstation/startup/StartupValues.h"

namespace velk {

namespace {

// The file is opened first only if it exists, so that a lock counts as left by a crash only
// when it was there and nobody held it.
ExclusiveLockFile TakeExistingOrNew(const std::filesystem::path& path, bool& stale) {
    ExclusiveLockFile existing(path, ExclusiveLockFile::Open::ExistingOnly);
    stale = existing.held();
    if (existing.state() != ExclusiveLockFile::State::Missing) return existing;
    return ExclusiveLockFile(path, ExclusiveLockFile::Open::CreateIfMissing);
}

}  // namespace

SessionLock::SessionLock(const QString& configDir)
    : path_(ToFileSystemPath(configDir) / startup::kSessionLockFile) {
    std::error_code ec;
    if (!CreatePrivateDirectories(path_.parent_path(), ec)) return;
    bool stale = false;
    ExclusiveLockFile lock = TakeExistingOrNew(path_, stale);
    if (lock.state() == ExclusiveLockFile::State::Busy) {
        Logger::Instance().Info("App", "Crash lock held by another running session");
        return;
    }
    if (!lock.held()) return;
    if (stale) {
        Logger::Instance().Warn(
            "App", "Crash lock found \xE2\x80\x94 previous session did not exit cleanly");
        std::filesystem::resize_file(path_, 0, ec);
    }
    previousSessionCrashed_ = stale;
    file_.emplace(std::move(lock));
}

SessionLock::~SessionLock() {
    QObject::disconnect(onQuit_);
}

void SessionLock::ReleaseOnQuit(QCoreApplication& application) {
    onQuit_ = QObject::connect(
        &application, &QCoreApplication::aboutToQuit, &application, [this] { Release(); },
        Qt::DirectConnection);
}

void SessionLock::Release() {
    if (!file_) return;
    // Unlinked while still held, so that a start racing with this exit never takes the old
    // file for a stale one.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
    file_.reset();
}

}  // namespace velk
