/*
 * Fetches the release manifest and turns it into one signal: an offer, no update, or a failure
 * with its reason. Body bytes gather in checkBody through TakeCheckBytes, both while they arrive
 * and once more at the end, so the size cap holds throughout. A check ends in OnCheckFinished or,
 * when it is cut short, in AbandonCheck; both reset the shared state before they emit. An accepted
 * offer is stored in the members that the download reads later.
 */
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include "app/update/DesktopUpdateService.h"
#include "app/update/ReleaseManifest.h"

namespace velk {

void DesktopUpdateService::CheckForUpdates() {
    // A second call during a check is dropped without a signal; the running check reports for
    // both.
    if (checkInProgress) return;
    if (!IsTrustedUpdateUrl(manifestUrl)) {
        emit CheckFailed(QStringLiteral("The update service URL is not trusted."));
        return;
    }
    checkInProgress = true;
    checkBody.clear();

    QNetworkRequest request = MakeRequest(manifestUrl);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = networkManager.get(request);

    // One deadline for the whole check: a transfer time-out alone restarts with every byte, so a
    // slow drip could hold the check open for ever.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    // The abort makes the reply finish with an error, so a missed deadline is reported by
    // OnCheckFinished. The timer is the reply's child and goes away with it.
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(config.checkDeadlineMs);

    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { OnCheckReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { OnCheckFinished(reply); });
    FollowTrustedRedirectsOnly(reply, [this, reply] {
        AbandonCheck(reply, QStringLiteral("The update service URL is not trusted."));
    });
}

void DesktopUpdateService::OnCheckReadyRead(QNetworkReply* reply) {
    if (!TakeCheckBytes(reply)) {
        AbandonCheck(reply, QStringLiteral("The update response is too large."));
    }
}

bool DesktopUpdateService::TakeCheckBytes(QNetworkReply* reply) {
    // Read before the status is looked at, so the body of an error reply is drained and dropped
    // rather than left in the reply's buffer.
    const QByteArray chunk = reply->readAll();
    // Only a 200 body is ever parsed; any other reply ends with its error text.
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return true;
    // Tested before appending, so checkBody never exceeds the cap; a body of exactly
    // kMaxManifestBytes still passes.
    if (checkBody.size() + chunk.size() > kMaxManifestBytes) return false;
    checkBody.append(chunk);
    return true;
}

void DesktopUpdateService::AbandonCheck(QNetworkReply* reply, const QString& reason) {
    checkInProgress = false;
    checkBody.clear();
    // Must come before the abort, which emits finished: OnCheckFinished would otherwise run too
    // and report the same check a second time.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    emit CheckFailed(reason);
}

void DesktopUpdateService::OnCheckFinished(QNetworkReply* reply) {
    checkInProgress = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    // Takes the bytes that no readyRead has delivered yet. A failed reply skips this, as its body
    // is not used.
    const bool withinCap = !ok || TakeCheckBytes(reply);
    const QString errorText = reply->errorString();
    reply->deleteLater();
    // Moved out before a signal is emitted, so a slot that starts a new check at once finds an
    // empty buffer and leaves this body alone.
    QByteArray body = std::move(checkBody);
    checkBody.clear();

    if (!ok) {
        emit CheckFailed(errorText);
    } else if (!withinCap) {
        emit CheckFailed(QStringLiteral("The update response is too large."));
    } else {
        HandleManifest(body);
    }
}

void DesktopUpdateService::HandleManifest(const QByteArray& body) {
    const ManifestEvaluation result =
        EvaluateReleaseManifest(body, currentVersion, config.trustedDomain);
    switch (result.outcome) {
        case ManifestOutcome::Invalid:
            emit CheckFailed(QStringLiteral("The update response is invalid."));
            return;
        case ManifestOutcome::FailedValidation:
            emit CheckFailed(QStringLiteral("The update response failed security validation."));
            return;
        case ManifestOutcome::BadVersion:
            emit CheckFailed(QStringLiteral("The update version is invalid."));
            return;
        case ManifestOutcome::NotNewer:
            emit NoUpdateAvailable();
            return;
        case ManifestOutcome::Offer:
            // The four values describe one release and are stored before the signal, so a slot may
            // call DownloadUpdate directly. The other outcomes leave an earlier offer as it was.
            offeredVersion = result.offer.version;
            downloadUrl = result.offer.url;
            expectedSha256 = result.offer.sha256;
            offeredSizeBytes = result.offer.sizeBytes;
            emit UpdateAvailable(offeredVersion);
            return;
    }
}

}  // namespace velk
