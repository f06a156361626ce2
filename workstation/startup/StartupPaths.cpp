/*
 * Encodes through QFile, so that the result names the same file as Qt's own file calls.
 */
#include "workstation/startup/StartupPaths.h"

#include <QFile>

namespace velk {

std::filesystem::path ToFileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

}  // namespace velk
