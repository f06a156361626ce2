/*
 * Creates a uniquely named temporary folder, then takes the lock inside it; the lock comes second
 * because its path needs the generated name.
 */
#include "workstation/startup/PrivateSessionFolder.h"

#include "workstation/startup/SessionWorkspaceNames.h"

#include <QFile>

#include <filesystem>
#include <stdexcept>

namespace velk {

PrivateSessionFolder::PrivateSessionFolder(const QString& temporaryDirectory)
    : folder_(temporaryDirectory + QLatin1Char('/') + QLatin1String(kSessionWorkspacePrefix) +
              QStringLiteral("XXXXXX")) {
    if (!folder_.isValid()) {
        throw std::runtime_error("Unable to create the private viewer session cache");
    }
    folder_.setAutoRemove(true);
    lock_.emplace(std::filesystem::path(QFile::encodeName(folder_.path()).toStdString()) /
                      kSessionWorkspaceLockName,
                  ExclusiveLockFile::Open::CreateIfMissing);
    // Throwing here leaves no folder behind: folder_ is already constructed, so its destructor
    // still runs and removes it.
    if (!lock_->held()) {
        throw std::runtime_error("Unable to create the private viewer session cache");
    }
}

}  // namespace velk
