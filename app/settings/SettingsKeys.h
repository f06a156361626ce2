#pragma once

#include <QString>

// Every settings key of the workstation with its default, in one place. Readers and writers
// open their own short-lived default QSettings and take the key texts and defaults from here.
namespace velk::settings {

inline constexpr char kLastEmail[] = "session/lastEmail";  // default: empty

inline constexpr char kCacheDir[] = "viewer/cacheDir";  // default: ViewerCacheDirDefault()
inline constexpr char kCacheRetentionDays[] = "viewer/cacheRetentionDays";
inline constexpr int kCacheRetentionDaysDefault = 1;  // 0 or below: session only
inline constexpr char kCacheMaxGiB[] = "viewer/cacheMaxGiB";
inline constexpr quint64 kCacheMaxGiBDefault = 10;
inline constexpr quint64 kBytesPerGiB = 1073741824;

// Local Node keys live under one group per organization, see LocalNodeKey.
inline constexpr char kSourcePreference[] = "sourcePreference";
inline constexpr int kSourcePreferenceDefault = 0;  // Automatic
inline constexpr char kClinicId[] = "clinicId";     // default: empty

// Keys an older installation left behind. Only the cache folder is carried over.
inline constexpr char kLegacyCacheDir[] = "orthanc/cacheDir";
inline constexpr char kLegacyUrl[] = "orthanc/url";
inline constexpr char kLegacyUser[] = "orthanc/user";
inline constexpr char kLegacyPass[] = "orthanc/pass";

// "viewer/localNode/<organization id>/<name>" for kSourcePreference or kClinicId.
inline QString LocalNodeKey(const QString& organizationId, const char* name) {
    return QStringLiteral("viewer/localNode/%1/").arg(organizationId) + QLatin1String(name);
}

}  // namespace velk::settings
