// Local Node sessions and the choice of the viewer-proxy route.
#include <QJsonArray>
#include <QJsonValue>
#include <QUrlQuery>

#include <algorithm>

#include "api/ApiJson.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// Opens sessions on a clinic's Local Node and decides, study by study, whether series reads go to
// that node or to the cloud. ListStudySeries drives this: ResolveStudyOnLocalNode asks the node
// for its own id of the study and sets localNodeActive_, which ViewerProxyEndpoint reads when a
// later ProxyGet needs a route. Session fields, route flag and retry time are shared under mutex_,
// which is held for field access and not across requests. After a node failure,
// kNodeBackOffSeconds keeps the Automatic preference on the cloud for 30 seconds.
constexpr std::int64_t kNodeBackOffSeconds = 30;

QString Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// A missing, non-numeric or fractional lifetime becomes 600 seconds, and a whole number of 30 or
// less becomes 30. So 90.5 gives 600, 12 gives 30 and 900 stays 900.
std::int64_t ExpiresInSeconds(const QJsonValue& value) {
    const double number = value.toDouble();
    const bool integral = value.isDouble() && number == static_cast<double>(value.toInteger());
    const std::int64_t seconds = integral ? value.toInteger() : 600;
    return seconds <= 30 ? 30 : seconds;
}

}  // namespace

std::vector<LocalNode> VelkApiClient::ListLocalNodes() {
    const QByteArray reply = SendRequest("GET", "/apps/pacs/api/desktop/local-nodes", {}, {}, true,
                                         config_.requestTimeoutMs, config_.maxJsonResponseBytes);
    const QJsonArray nodes =
        ParseJsonObject(reply, "Velk local node list").value(QLatin1String("nodes")).toArray();
    std::vector<LocalNode> result;
    for (const QJsonValue& value : nodes) {
        const QJsonObject node = value.toObject();
        LocalNode entry{Text(node, "clinicId"), Text(node, "name"), Text(node, "baseUrl"),
                        Text(node, "status"), Text(node, "appVersion")};
        // A session is requested by clinic id, so an entry without one would be of no use to the
        // caller.
        if (!entry.clinicId.isEmpty()) result.push_back(std::move(entry));
    }
    return result;
}

void VelkApiClient::RegisterLocalNode(const QString& clinicId, const QString& baseUrl) {
    PostJson("/apps/pacs/api/desktop/local-nodes",
             QJsonObject{{"clinicId", clinicId.trimmed()}, {"baseUrl", baseUrl.trimmed()}},
             config_.requestTimeoutMs);
}

// Gets a node address and token from the cloud, then calls the node with them before storing
// anything. A throw at any step leaves the previous session fields as they were.
void VelkApiClient::RefreshLocalNodeSession() {
    QString clinicId;
    QString organizationId;
    {
        std::lock_guard lock(mutex_);
        clinicId = selectedClinicId_;
        organizationId = user_.organizationId;
    }
    if (clinicId.isEmpty()) throw VelkApiError(0, "Select a Velk Local Node first");

    const QJsonObject session =
        ParseJsonObject(PostJson("/apps/pacs/api/desktop/local-nodes/session",
                                 QJsonObject{{"clinicId", clinicId}}, config_.requestTimeoutMs),
                        "Velk local node session");
    const QString nodeUrl = Text(session, "baseUrl");
    const QString nodeToken = Text(session, "token");
    const std::int64_t expiresIn =
        ExpiresInSeconds(session.value(QLatin1String("expiresInSeconds")));
    // The reply must name the clinic that was asked for; otherwise a token for another clinic
    // could be stored under this selection.
    if (nodeUrl.isEmpty() || nodeToken.isEmpty() || Text(session, "clinicId") != clinicId) {
        throw VelkApiError(0, "Velk local node session is incomplete");
    }

    // This call goes straight to the node with the node's token, not the user's. The wait is
    // capped at 5 seconds, so a configured 30000 ms becomes 5000.
    const QJsonObject identity = ParseJsonObject(
        ExecuteRequest(
            "GET", QUrl(nodeUrl + "/api/local-node/desktop/identity", QUrl::TolerantMode), {}, {},
            nodeToken, std::min(config_.requestTimeoutMs, 5000), config_.maxJsonResponseBytes),
        "Velk local node identity");
    if (Text(identity, "clinicId") != clinicId ||
        Text(identity, "organizationId") != organizationId) {
        throw VelkApiError(403, "Local Node belongs to a different Velk organization");
    }

    // The fields change under one lock, so a reader cannot pair a new address with an old token.
    std::lock_guard lock(mutex_);
    localBaseUrl_ = nodeUrl;
    localToken_ = nodeToken;
    // Renewal falls due 30 seconds before expiry, but at least 15 seconds from now: a lifetime of
    // 600 gives 570, and 30 gives 15 instead of 0.
    localRefreshAt_ = Now() + std::max<std::int64_t>(expiresIn - 30, 15);
    localRetryNotBefore_ = 0;
}

// Returns address, path prefix and token as one snapshot. The refresh runs between the two locks
// because RefreshLocalNodeSession takes mutex_ itself, and the state is read again afterwards
// since it may have changed. A failed refresh throws instead of switching to the cloud;
// ListStudySeries handles that switch.
ProxyEndpoint VelkApiClient::ViewerProxyEndpoint() {
    bool refresh = false;
    {
        std::lock_guard lock(mutex_);
        refresh = localNodeActive_ && localRefreshAt_ <= Now();
    }
    if (refresh) RefreshLocalNodeSession();

    std::lock_guard lock(mutex_);
    if (localNodeActive_ && !localBaseUrl_.isEmpty() && !localToken_.isEmpty()) {
        return {localBaseUrl_, QStringLiteral("/api/local-node/desktop/viewer-proxy/"), localToken_,
                true};
    }
    return {config_.baseUrl, QStringLiteral("/apps/pacs/api/viewer-proxy/"), token_, false};
}

QByteArray VelkApiClient::ProxyGet(const QString& relativePath, int timeoutMs,
                                   std::uint64_t maxBytes) {
    // The route is looked up on each call, so a node token that falls due between two series
    // requests is renewed on the way.
    const ProxyEndpoint route = ViewerProxyEndpoint();
    return ExecuteRequest("GET",
                          QUrl(route.baseUrl + route.pathPrefix + relativePath, QUrl::TolerantMode),
                          {}, {}, route.token, timeoutMs, maxBytes);
}

// An empty result means "use the cloud id"; an exception means the node was tried, or was demanded
// by the preference, and could not serve the study.
QString VelkApiClient::ResolveStudyOnLocalNode(const QString& cloudOrthancId) {
    StudySourcePreference preference{};
    QString clinicId;
    QString studyUid;
    std::int64_t retryNotBefore = 0;
    {
        std::lock_guard lock(mutex_);
        preference = static_cast<StudySourcePreference>(sourcePreference_);
        clinicId = selectedClinicId_;
        // ListStudies fills this map; an id it does not hold gives an empty UID, which is handled
        // below.
        studyUid = studyUidByOrthancId_.value(cloudOrthancId);
        retryNotBefore = localRetryNotBefore_;
        // Cleared up front so that an early return or a throw leaves the route on the cloud.
        localNodeActive_ = false;
    }
    if (preference == StudySourcePreference::Cloud) return {};
    // Only Automatic respects the waiting time; with the LocalNode preference the node is tried
    // again at once.
    if (preference == StudySourcePreference::Automatic && retryNotBefore > Now()) return {};
    if (clinicId.isEmpty() || studyUid.isEmpty()) {
        if (preference == StudySourcePreference::LocalNode) {
            throw VelkApiError(0, "The selected study cannot be resolved on the Local Node");
        }
        return {};
    }

    bool sessionOpen = false;
    {
        std::lock_guard lock(mutex_);
        // ViewerProxyEndpoint refreshes only while the node route is active, and the flag was just
        // cleared, so expiry has to be checked here as well.
        sessionOpen = !localBaseUrl_.isEmpty() && !localToken_.isEmpty() && localRefreshAt_ > Now();
    }
    if (!sessionOpen) RefreshLocalNodeSession();

    QString nodeUrl;
    QString nodeToken;
    {
        std::lock_guard lock(mutex_);
        nodeUrl = localBaseUrl_;
        nodeToken = localToken_;
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("studyInstanceUID"), studyUid);
    const QUrl url(
        nodeUrl + "/api/local-node/desktop/resolve-study?" + query.toString(QUrl::FullyEncoded),
        QUrl::TolerantMode);
    const QString nodeOrthancId =
        Text(ParseJsonObject(ExecuteRequest("GET", url, {}, {}, nodeToken,
                                            std::min(config_.requestTimeoutMs, 8000),
                                            config_.maxJsonResponseBytes),
                             "Velk local study resolution"),
             "orthancId");
    if (nodeOrthancId.isEmpty())
        throw VelkApiError(404, "Study is not available on the Local Node");

    std::lock_guard lock(mutex_);
    // Set only once the node has returned an id, because from here on ViewerProxyEndpoint sends
    // requests to the node.
    localNodeActive_ = true;
    return nodeOrthancId;
}

// Tries the node first and the cloud second. The id and the route must change together: a node id
// goes with localNodeActive_ set, the cloud id with it cleared.
std::vector<OrthancSeriesSummary> VelkApiClient::ListStudySeries(
    const std::string& cloudOrthancId) {
    const QString cloudId = QString::fromStdString(cloudOrthancId);
    QString fetchId = cloudId;
    try {
        const QString nodeId = ResolveStudyOnLocalNode(cloudId);
        if (!nodeId.isEmpty()) fetchId = nodeId;
    } catch (...) {
        std::lock_guard lock(mutex_);
        // With the LocalNode preference the error goes to the caller, so the user is not silently
        // shown the cloud copy.
        if (static_cast<StudySourcePreference>(sourcePreference_) ==
            StudySourcePreference::LocalNode) {
            throw;
        }
        localNodeActive_ = false;
        localRetryNotBefore_ = Now() + kNodeBackOffSeconds;
    }

    try {
        return FetchStudySeries(fetchId);
    } catch (...) {
        bool fallBack = false;
        {
            std::lock_guard lock(mutex_);
            // Remembered before the flag is cleared, since only a failure on the node route
            // justifies a second attempt; a cloud failure is rethrown.
            const bool wasOnNode = localNodeActive_;
            localNodeActive_ = false;
            if (wasOnNode) localRetryNotBefore_ = Now() + kNodeBackOffSeconds;
            fallBack = wasOnNode && static_cast<StudySourcePreference>(sourcePreference_) !=
                                        StudySourcePreference::LocalNode;
        }
        if (!fallBack) throw;
    }
    // Reads the whole list again from the cloud, so the result never mixes node and cloud series
    // ids.
    return FetchStudySeries(cloudId);
}

}  // namespace velk
