#include "app/launch/UrlProtocolHandler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/launch/DesktopEntryText.h"
#include "app/launch/MimeAppsList.h"

namespace velk {

namespace {

const QByteArray kDesktopId = QByteArrayLiteral("velk-viewer.desktop");
const QByteArray kSchemeMimeType = QByteArrayLiteral("x-scheme-handler/velk-viewer");

QByteArray DesktopEntry(const QString& executablePath) {
    const QString icon = QFileInfo(executablePath).absolutePath() + "/resources/velk-icon.svg";
    const QString exec = QuoteDesktopExecArgument(executablePath) + QStringLiteral(" %u");
    return QByteArrayLiteral(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Velk Diagnostic Viewer\n") +
           "Exec=" + EscapeDesktopEntryString(exec).toUtf8() + '\n' +
           "Icon=" + EscapeDesktopEntryString(icon).toUtf8() + '\n' +
           "MimeType=" + kSchemeMimeType + ";\n" + "NoDisplay=true\n";
}

// Readers of these files may run at any moment, so they only ever see a whole file.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool WriteDesktopEntry(const QString& executablePath) {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/applications";
    return WriteFileAtomically(folder + '/' + QString::fromLatin1(kDesktopId),
                               DesktopEntry(executablePath));
}

bool WriteDefaultSchemeHandler() {
    const QString path =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mimeapps.list";
    QByteArray current;
    QFile existing(path);
    if (existing.exists()) {
        // An unreadable list is left alone rather than replaced by our one line.
        if (!existing.open(QIODevice::ReadOnly)) return false;
        current = existing.readAll();
        if (existing.error() != QFileDevice::NoError) return false;
    }
    return WriteFileAtomically(path, SetDefaultApplication(current, kSchemeMimeType, kDesktopId));
}

}  // namespace

bool RegisterUrlProtocolHandler() {
    return RegisterUrlProtocolHandlerFor(
        QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
}

bool RegisterUrlProtocolHandlerFor(const QString& executablePath) {
    return WriteDesktopEntry(executablePath) && WriteDefaultSchemeHandler();
}

}  // namespace velk
