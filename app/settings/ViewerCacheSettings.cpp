/*
 * Reads the viewer cache settings, with defaults for absent keys; the folder's default also covers
 * a blank value.
 */
#include "app/settings/ViewerCacheSettings.h"

#include <QStandardPaths>

#include "app/settings/SettingsKeys.h"

namespace velk {

QString ViewerCacheDirDefault() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

bool IsViewerCacheDirChosen(const QSettings& settings) {
    return !settings.value(settings::kCacheDir).toString().trimmed().isEmpty();
}

QString ReadViewerCacheDir(const QSettings& settings) {
    // Blanks count only for the test: a chosen folder is returned as stored, not trimmed.
    return IsViewerCacheDirChosen(settings) ? settings.value(settings::kCacheDir).toString()
                                            : ViewerCacheDirDefault();
}

int ReadViewerCacheRetentionDays(const QSettings& settings) {
    return settings.value(settings::kCacheRetentionDays, settings::kCacheRetentionDaysDefault)
        .toInt();
}

quint64 ReadViewerCacheQuotaBytes(const QSettings& settings) {
    // The default gives 10 * 1073741824 = 10737418240 bytes; text that is not a number gives 0.
    return settings.value(settings::kCacheMaxGiB, settings::kCacheMaxGiBDefault).toULongLong() *
           settings::kBytesPerGiB;
}

}  // namespace velk
