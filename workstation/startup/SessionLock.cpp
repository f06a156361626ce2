#include "workstation/startup/SessionLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <system_error>

#include "core/Logger.h"
#include "core/PrivateFiles.h"
#include "workstation/startup/StartupPaths.h"
#include "workstation/startup/StartupValues.h"

namespace velk {

namespace {

void WriteEmptyPrivateFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!CreatePrivateDirectories(path.parent_path(), ec)) return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

}  // namespace

QString SessionLockPath(const QString& configDir) {
    return configDir + '/' + QString::fromLatin1(startup::kSessionLockFile);
}

bool TakeSessionLock(const QString& configDir) {
    const QString lockPath = SessionLockPath(configDir);
    const bool previousSessionCrashed = QFileInfo::exists(lockPath);
    if (previousSessionCrashed) {
        Logger::Instance().Warn(
            "App", "Crash lock found \xE2\x80\x94 previous session did not exit cleanly");
    }
    WriteEmptyPrivateFile(ToFileSystemPath(lockPath));
    return previousSessionCrashed;
}

void RemoveSessionLockOnQuit(QCoreApplication& application, const QString& configDir) {
    QObject::connect(
        &application, &QCoreApplication::aboutToQuit, &application,
        [configDir] { RemoveSessionLock(configDir); }, Qt::DirectConnection);
}

void RemoveSessionLock(const QString& configDir) {
    QFile::remove(SessionLockPath(configDir));
}

}  // namespace velk
