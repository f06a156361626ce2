#pragma once

#include <QByteArray>
#include <QFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

#include "app/update/UpdateServiceConfig.h"

class QNetworkReply;
class QNetworkRequest;

namespace velk {

// Asks the vendor's release service for a newer release, downloads and verifies its installer
// and starts it. Lives on the GUI thread; every outcome is a signal.
class DesktopUpdateService : public QObject {
    Q_OBJECT

public:
    // Runs with the build's vendor domain, signing root and pin.
    DesktopUpdateService(QString currentVersion, QUrl manifestUrl, QObject* parent);
    DesktopUpdateService(QString currentVersion, QUrl manifestUrl, UpdateServiceConfig config,
                         QObject* parent);
    ~DesktopUpdateService() override;

    void CheckForUpdates();
    bool IsTrustedUpdateUrl(const QUrl& url) const;

    void DownloadUpdate();
    bool LaunchInstaller();

    static QString UpdatesDirectory();
    static QString InstallerFileName(const QString& version, bool final);
    QString InstallerPath(bool final) const;
    static void RemoveStaleInstallers();

signals:
    void UpdateAvailable(QString version);
    void NoUpdateAvailable();
    void CheckFailed(QString reason);
    void DownloadProgress(qlonglong received, qlonglong total);
    void UpdateReady(QString version);
    void UpdateFailed(QString reason);

private:
    QNetworkRequest MakeRequest(const QUrl& url) const;
    // Lets the reply follow a redirect only to a trusted https address; otherwise calls refuse.
    void FollowTrustedRedirectsOnly(QNetworkReply* reply, std::function<void()> refuse);

    void OnCheckReadyRead(QNetworkReply* reply);
    void OnCheckFinished(QNetworkReply* reply);
    // Moves the reply's bytes into checkBody; false once the body is over its cap.
    bool TakeCheckBytes(QNetworkReply* reply);
    // Ends a check before its reply has finished.
    void AbandonCheck(QNetworkReply* reply, const QString& reason);
    void HandleManifest(const QByteArray& body);

    void OnDownloadProgress(qint64 received, qint64 total);
    void OnDownloadReadyRead();
    void OnDownloadFinished();
    bool AppendToPartialFile(const QByteArray& bytes);
    void FailDownload(const QString& reason);
    // Stops a running download and removes its partial file.
    void DiscardDownload();

    QString currentVersion;
    QUrl manifestUrl;
    QNetworkAccessManager networkManager;
    bool checkInProgress = false;
    QString offeredVersion;
    QUrl downloadUrl;
    QString expectedSha256;
    quint64 offeredSizeBytes = 0;
    QNetworkReply* downloadReply = nullptr;
    QFile* partialFile = nullptr;
    QString readyInstallerPath;

    UpdateServiceConfig config;
    // The manifest body as it arrives, so that its cap holds before it is all buffered.
    QByteArray checkBody;
};

}  // namespace velk
