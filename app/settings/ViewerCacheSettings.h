#pragma once

#include <QSettings>
#include <QString>

namespace velk {

// The platform's per-user cache folder of the application, the default of "viewer/cacheDir".
QString ViewerCacheDirDefault();

// True when "viewer/cacheDir" holds a non-blank folder. The settings dialog stores its field as
// typed, so a cleared field is stored blank and must read as not chosen.
bool IsViewerCacheDirChosen(const QSettings& settings);

// The cache root: "viewer/cacheDir", or the default when the key is absent or blank.
QString ReadViewerCacheDir(const QSettings& settings);

// "viewer/cacheRetentionDays" as stored (0 or below means session only), default 1.
int ReadViewerCacheRetentionDays(const QSettings& settings);

// "viewer/cacheMaxGiB" read as an unsigned number (default 10), in bytes.
quint64 ReadViewerCacheQuotaBytes(const QSettings& settings);

}  // namespace velk
