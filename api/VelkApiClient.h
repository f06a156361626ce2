/*
 * Declares the client that holds one sign-in and one routing choice and performs the gateway and
 * node calls with them. Configuration and clock are fixed at construction, while the token, user
 * and node state change during its life and share one mutex. Bulk downloads take a route by value
 * first and then hand each result to a caller's sink.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/ApiClientConfig.h"
#include "api/LocalNode.h"
#include "api/LoginOutcome.h"
#include "api/OrthancSeriesSummary.h"
#include "api/ProxyEndpoint.h"
#include "api/SessionUser.h"
#include "api/StudySourcePreference.h"
#include "api/VelkApiError.h"
#include "api/ViewerStudySummary.h"
#include "api/WordSaveResult.h"
#include "api/WordSession.h"
#include "api/WordTemplate.h"

namespace velk {

// The one client of the cloud gateway and the Local Node. Every operation is synchronous on
// the calling thread (its own network manager and local event loop), so the GUI thread and
// workers share one instance. It keeps its session in memory only, writes no files and logs
// nothing: tokens, headers and bodies never leave it.
class VelkApiClient {
public:
    // Seconds since the Unix epoch (UTC); the routing back-off and node session expiry use it.
    using EpochSecondsClock = std::function<std::int64_t()>;

    using InstanceSink =
        std::function<void(const std::string& instanceId, const std::vector<std::uint8_t>& bytes,
                           std::uint64_t completed, std::uint64_t total)>;
    using PartSink =
        std::function<void(const std::string& instanceId, const std::uint8_t* data,
                           std::uint64_t size, std::uint64_t ordinal, std::uint64_t total)>;
    using StreamProgress = std::function<void(std::int64_t received, std::int64_t total)>;
    using CancelFlag = std::shared_ptr<std::atomic<bool>>;

    // An empty clock means the system clock.
    explicit VelkApiClient(ApiClientConfig config, EpochSecondsClock clock = {});
    // A copy would split the sign-in and the routing state between two objects.
    VelkApiClient(const VelkApiClient&) = delete;
    VelkApiClient& operator=(const VelkApiClient&) = delete;

    // Needs no lock, because the configuration is const; the value has no trailing slash.
    QString BaseUrl() const { return config_.baseUrl; }
    // Tells only whether a token is held; it does not ask the server whether the token is still
    // valid.
    bool IsAuthenticated() const;
    SessionUser CurrentUser() const;
    void ClearSession();
    // Takes the integer value of a StudySourcePreference and stores it unchecked; the clinic id is
    // trimmed.
    void SetSourcePreference(int preference, const QString& clinicId);
    // Follows the route in use, not the preference: with LocalNode preferred but no node active it
    // still says "Velk Cloud".
    QString SourceLabel() const;

    LoginOutcome Login(const QString& email, const QString& password);
    SessionUser ValidateSession();
    std::vector<ViewerStudySummary> ListStudies(const QString& search, int limit);
    bool PostViewerAudit(const QString& event, const QString& targetId = {},
                         const QJsonObject& details = {});

    std::vector<LocalNode> ListLocalNodes();
    void RegisterLocalNode(const QString& clinicId, const QString& baseUrl);
    void RefreshLocalNodeSession();
    std::vector<OrthancSeriesSummary> ListStudySeries(const std::string& cloudOrthancId);
    ProxyEndpoint ViewerProxyEndpoint();

    std::vector<std::string> ListSeriesInstances(const std::string& seriesOrthancId);

    // The sink runs on the calling thread, in order of completion rather than of the ids.
    // Concurrency is clamped to 1 to 16, and the first failure, including one thrown by the sink,
    // ends the run and is rethrown.
    void DownloadInstances(const std::vector<std::string>& instanceIds, const InstanceSink& sink,
                           const CancelFlag& cancel, std::uint64_t concurrency);

    void RetrieveSeriesDicomWeb(const std::string& studyInstanceUID,
                                const std::string& seriesInstanceUID,
                                const std::vector<std::string>& expectedInstanceIds,
                                const PartSink& sink, const StreamProgress& progress,
                                const CancelFlag& cancel);

    std::vector<WordTemplate> ListWordTemplates();
    WordSession CreateWordSession(const QString& studyInstanceUID, const QString& templateId);
    QByteArray DownloadWordDocument(const QString& sessionId);
    WordSaveResult SaveWordDocument(const QString& sessionId, const QByteArray& document);

private:
    QByteArray SendRequest(const QByteArray& method, const QString& path, const QByteArray& body,
                           const QByteArray& contentType, bool requireAuth, int timeoutMs,
                           std::uint64_t maxBytes);
    // Static, so it cannot reach the session: the bearer has to be passed in.
    static QByteArray ExecuteRequest(const QByteArray& method, const QUrl& url,
                                     const QByteArray& body, const QByteArray& contentType,
                                     const QString& bearer, int timeoutMs, std::uint64_t maxBytes);
    QByteArray ProxyGet(const QString& relativePath, int timeoutMs, std::uint64_t maxBytes);
    QByteArray PostJson(const QString& path, const QJsonObject& body, int timeoutMs);
    QString RequireToken() const;

    QString ResolveStudyOnLocalNode(const QString& cloudOrthancId);
    std::vector<OrthancSeriesSummary> FetchStudySeries(const QString& studyOrthancId);

    // The clock is never empty, as the constructor puts the system clock in place of an empty one.
    std::int64_t Now() const { return clock_(); }

    const ApiClientConfig config_;
    const EpochSecondsClock clock_;

    // Mutable so that const getters can lock it. It is not recursive: a method holding it must not
    // call another that locks it, such as CurrentUser().
    mutable std::mutex mutex_;
    // Empty means nobody is signed in.
    QString token_;
    SessionUser user_;
    int sourcePreference_ = 0;
    QString selectedClinicId_;
    // Address and token of the node session are cleared together, so a token is not left behind
    // for another node.
    QString localBaseUrl_;
    QString localToken_;
    // Both times go back to 0 whenever the node session is dropped.
    std::int64_t localRefreshAt_ = 0;
    std::int64_t localRetryNotBefore_ = 0;
    bool localNodeActive_ = false;
    // Cleared with the session but kept when the source preference changes.
    QHash<QString, QString> studyUidByOrthancId_;
};

}  // namespace velk
