/*
 * Downloads the offered installer into a partial file and gives it its final name only after its
 * checksum and signature have passed. DownloadUpdate opens the file and starts the reply, the
 * ready-read handler appends to it, and OnDownloadFinished does the checks in order. downloadReply
 * and partialFile say whether a download is running, and DiscardDownload clears both. Failures
 * after the start go through FailDownload, which cleans up before it emits.
 */
#include <QFileDevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <filesystem>
#include <system_error>

#include "app/update/DesktopUpdateService.h"
#include "app/update/InstallerSignature.h"
#include "core/PrivateFiles.h"
#include "storage/FileDigest.h"

namespace velk {
namespace {

// Applied when the partial file is created; it is not executable until it has been verified.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Only the user may run the verified installer.
constexpr QFileDevice::Permissions kPrivateExecutable = kPrivateFile | QFileDevice::ExeOwner;

}  // namespace

void DesktopUpdateService::DownloadUpdate() {
    if (offeredVersion.isEmpty()) {
        emit UpdateFailed(QStringLiteral("No update has been offered yet."));
        return;
    }
    // One download at a time: a further call is ignored without a signal.
    if (downloadReply) return;
    if (!IsTrustedUpdateUrl(downloadUrl)) {
        emit UpdateFailed(QStringLiteral("The update download location is not trusted."));
        return;
    }
    std::error_code ignored;
    // An error is not examined here, because a directory that cannot be used shows up when the
    // file is opened below.
    CreatePrivateDirectories(std::filesystem::path(UpdatesDirectory().toStdString()), ignored);
    // Has to run before the new file is opened, since it removes partial files by name pattern and
    // would take that one as well.
    RemoveStaleInstallers();

    delete partialFile;
    partialFile = new QFile(InstallerPath(false));
    // Unbuffered, so that a failed write shows at the write that failed.
    if (!partialFile->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                           kPrivateFile)) {
        delete partialFile;
        partialFile = nullptr;
        emit UpdateFailed(QStringLiteral("Could not prepare a download location."));
        return;
    }

    QNetworkRequest request = MakeRequest(downloadUrl);
    // Restarted by every byte that arrives: a stalled server cannot keep the download open.
    request.setTransferTimeout(config.downloadInactivityTimeoutMs);
    downloadReply = networkManager.get(request);
    connect(downloadReply, &QNetworkReply::downloadProgress, this,
            &DesktopUpdateService::OnDownloadProgress);
    connect(downloadReply, &QNetworkReply::readyRead, this,
            &DesktopUpdateService::OnDownloadReadyRead);
    connect(downloadReply, &QNetworkReply::finished, this,
            &DesktopUpdateService::OnDownloadFinished);
    FollowTrustedRedirectsOnly(downloadReply, [this] {
        FailDownload(QStringLiteral("The update download location is not trusted."));
    });
}

void DesktopUpdateService::OnDownloadProgress(qint64 received, qint64 total) {
    // Stops the transfer as soon as the count passes the limit, without waiting for the end.
    // Exactly maxInstallerBytes is still accepted.
    if (received > config.maxInstallerBytes) {
        FailDownload(QStringLiteral("The update is larger than expected."));
        return;
    }
    emit DownloadProgress(received, total);
}

void DesktopUpdateService::OnDownloadReadyRead() {
    // A discarded download has cleared both members, so a late signal finds nothing to write to.
    if (!downloadReply || !partialFile) return;
    if (!AppendToPartialFile(downloadReply->readAll())) {
        FailDownload(QStringLiteral("The update could not be saved to disk."));
    }
}

bool DesktopUpdateService::AppendToPartialFile(const QByteArray& bytes) {
    // An empty chunk counts as success. A short write and the -1 of a failed one both differ from
    // the chunk's size and count as failure.
    return bytes.isEmpty() || partialFile->write(bytes) == bytes.size();
}

void DesktopUpdateService::OnDownloadFinished() {
    if (!downloadReply) return;
    QNetworkReply* reply = downloadReply;
    // Cleared first, so that the DiscardDownload inside FailDownload does not abort and delete a
    // reply that has already finished.
    downloadReply = nullptr;

    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Saves what arrived after the last readyRead. The result is judged further down, so a network
    // or status error is reported ahead of a disk error.
    const bool saved = !partialFile || AppendToPartialFile(reply->readAll());
    reply->deleteLater();

    if (error != QNetworkReply::NoError || status != 200) {
        FailDownload(errorText.isEmpty() ? QStringLiteral("The update could not be downloaded.")
                                         : errorText);
        return;
    }
    if (!partialFile) {
        FailDownload(QStringLiteral("The download was interrupted."));
        return;
    }
    if (!saved || !partialFile->flush()) {
        FailDownload(QStringLiteral("The update could not be saved to disk."));
        return;
    }
    // The file is closed before it is hashed by path. From here on DiscardDownload no longer knows
    // of it, which is why the rejecting branches below remove partialPath themselves.
    partialFile->close();
    const QString partialPath = partialFile->fileName();
    delete partialFile;
    partialFile = nullptr;

    const FileDigest digest = Sha256HexOfFile(std::filesystem::path(partialPath.toStdString()));
    if (digest.failure != DigestFailure::None) {
        // Left in place; the next stale-installer removal takes it.
        FailDownload(QStringLiteral("The downloaded update could not be read."));
        return;
    }
    const QString actual = QString::fromStdString(digest.hex);
    // A SHA-256 digest is 32 bytes, hence 64 hex digits. The length tests keep two empty or
    // truncated texts from counting as a match. Letter case is ignored because both spellings
    // denote the same bytes.
    if (actual.size() != 64 || expectedSha256.size() != 64 ||
        actual.compare(expectedSha256, Qt::CaseInsensitive) != 0) {
        QFile::remove(partialPath);
        FailDownload(QStringLiteral(
            "The downloaded update did not match its published checksum and was discarded."));
        return;
    }
    // The checksum ties the file to the manifest; the signature is a separate condition that does
    // not depend on what the manifest says.
    const InstallerSignatureStatus verdict =
        VerifyInstallerSignature(partialPath, config.rootThumbprint, config.signingRootsPem);
    if (verdict != InstallerSignatureStatus::Trusted) {
        QFile::remove(partialPath);
        FailDownload(QStringLiteral("The downloaded update was rejected: %1.")
                         .arg(QLatin1String(SignatureVerdictText(verdict))));
        return;
    }
    const QString finalPath = InstallerPath(true);
    // QFile::rename does not overwrite, so an installer left under the final name would make the
    // step below fail.
    QFile::remove(finalPath);
    // Permissions are set before the rename, so a file that carries the final name is already
    // executable by its owner.
    if (!QFile::setPermissions(partialPath, kPrivateExecutable) ||
        !QFile::rename(partialPath, finalPath)) {
        QFile::remove(partialPath);
        FailDownload(QStringLiteral("The verified update could not be prepared."));
        return;
    }
    // This is the one place that sets the path, and LaunchInstaller refuses to run while it is
    // empty.
    readyInstallerPath = finalPath;
    emit UpdateReady(offeredVersion);
}

void DesktopUpdateService::DiscardDownload() {
    if (downloadReply) {
        // Cleared before the abort, whose finished signal must find no download.
        QNetworkReply* reply = downloadReply;
        downloadReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    if (partialFile) {
        partialFile->close();
        partialFile->remove();
        delete partialFile;
        partialFile = nullptr;
    }
}

void DesktopUpdateService::FailDownload(const QString& reason) {
    // State is cleared before the signal, so a slot may start the next download directly.
    DiscardDownload();
    readyInstallerPath.clear();
    emit UpdateFailed(reason);
}

}  // namespace velk
