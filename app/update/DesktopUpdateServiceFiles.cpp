/*
 * Decides where installers are kept and what they are called, clears old ones away and starts the
 * verified one. The partial and the final path come from the offered version and differ only in
 * their suffix. The name prefix is shared by building and cleaning, so RemoveStaleInstallers
 * recognises what InstallerFileName produced.
 */
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "app/update/DesktopUpdateService.h"

namespace velk {
namespace {

constexpr char kInstallerPrefix[] = "Velk-Diagnostic-Viewer-";

// Path separators are not in this set, so a version cannot lead out of the updates directory:
// "2.1/rc-3" is reduced to "2.1rc3".
bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.';
}

}  // namespace

QString DesktopUpdateService::UpdatesDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/updates");
}

QString DesktopUpdateService::InstallerFileName(const QString& version, bool final) {
    QByteArray kept;
    for (const char c : version.toUtf8()) {
        if (IsNameCharacter(c)) kept.append(c);
    }
    if (kept.isEmpty()) kept = "unknown";
    return QLatin1String(kInstallerPrefix) + QString::fromLatin1(kept) +
           (final ? QStringLiteral(".exe") : QStringLiteral(".partial"));
}

QString DesktopUpdateService::InstallerPath(bool final) const {
    return UpdatesDirectory() + QLatin1Char('/') + InstallerFileName(offeredVersion, final);
}

void DesktopUpdateService::RemoveStaleInstallers() {
    const QDir dir(UpdatesDirectory());
    if (!dir.exists()) return;
    const QByteArray prefix(kInstallerPrefix);
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        const QByteArray name = entry.fileName().toUtf8();
        // The prefix, at least one further character and a known suffix are all required, so other
        // files in the directory stay.
        if (name.size() > prefix.size() && name.startsWith(prefix) &&
            (name.endsWith(".exe") || name.endsWith(".partial"))) {
            QFile::remove(entry.filePath());
        }
    }
}

bool DesktopUpdateService::LaunchInstaller() {
    if (readyInstallerPath.isEmpty()) return false;
    // The file may have gone since it was verified, for instance when a later download cleared old
    // installers. The path is then forgotten.
    if (!QFileInfo::exists(readyInstallerPath)) {
        readyInstallerPath.clear();
        return false;
    }
    // Detached, so the installer keeps running after this application exits. True means that it
    // started, not that it succeeded.
    return QProcess::startDetached(readyInstallerPath,
                                   {QStringLiteral("/SILENT"), QStringLiteral("/NORESTART"),
                                    QStringLiteral("/RESTARTAPPLICATIONS")},
                                   QString());
}

}  // namespace velk
