/*
 * Checks the client's configuration and manages its in-memory session. The constructor settles the
 * base URL and clock before any call can use them. After that the accessors and resets here touch
 * the session and routing fields only under the one mutex, so a reader on another thread never
 * sees a half-finished reset.
 */
#include "api/VelkApiClient.h"

#include <QDateTime>

#include <stdexcept>
#include <utility>

namespace velk {
namespace {

// Compares the host exactly, so a name that merely starts with "localhost" does not pass.
bool IsLoopbackHttp(const QUrl& url) {
    const QString host = url.host(QUrl::FullyDecoded);
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 &&
           (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
            host == QLatin1String("::1"));
}

// Validates the parsed URL but returns the given text, less all its trailing slashes.
QString CheckedBaseUrl(QString text) {
    const QUrl url(text, QUrl::TolerantMode);
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || url.host().isEmpty() || !(https || IsLoopbackHttp(url))) {
        throw std::invalid_argument(
            "Velk API URL must use HTTPS (HTTP is allowed only for loopback development)");
    }
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

// A rejected URL throws from here during member initialisation, so no client comes into being with
// it.
ApiClientConfig Normalised(ApiClientConfig config) {
    config.baseUrl = CheckedBaseUrl(std::move(config.baseUrl));
    return config;
}

VelkApiClient::EpochSecondsClock SystemClockIfEmpty(VelkApiClient::EpochSecondsClock clock) {
    if (clock) return clock;
    return [] { return QDateTime::currentSecsSinceEpoch(); };
}

}  // namespace

VelkApiClient::VelkApiClient(ApiClientConfig config, EpochSecondsClock clock)
    : config_(Normalised(std::move(config))), clock_(SystemClockIfEmpty(std::move(clock))) {}

bool VelkApiClient::IsAuthenticated() const {
    std::lock_guard lock(mutex_);
    return !token_.isEmpty();
}

SessionUser VelkApiClient::CurrentUser() const {
    std::lock_guard lock(mutex_);
    return user_;
}

// The source preference survives, while the clinic chosen with it is dropped.
void VelkApiClient::ClearSession() {
    std::lock_guard lock(mutex_);
    token_.clear();
    user_ = {};
    selectedClinicId_.clear();
    localBaseUrl_.clear();
    localToken_.clear();
    localRefreshAt_ = 0;
    localRetryNotBefore_ = 0;
    localNodeActive_ = false;
    studyUidByOrthancId_.clear();
}

// Drops the node session, which belonged to the former choice, but keeps the sign-in and the study
// map.
void VelkApiClient::SetSourcePreference(int preference, const QString& clinicId) {
    std::lock_guard lock(mutex_);
    sourcePreference_ = preference;
    selectedClinicId_ = clinicId.trimmed();
    localBaseUrl_.clear();
    localToken_.clear();
    localRefreshAt_ = 0;
    localRetryNotBefore_ = 0;
    localNodeActive_ = false;
}

QString VelkApiClient::SourceLabel() const {
    std::lock_guard lock(mutex_);
    return localNodeActive_ ? QStringLiteral("Local Node") : QStringLiteral("Velk Cloud");
}

}  // namespace velk
