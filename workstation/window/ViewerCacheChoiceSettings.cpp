/*
 * Bundles the cache's folder, retention days and byte quota, in that order, from the settings
 * passed in.
 */
#include "workstation/window/ViewerCacheChoiceSettings.h"

#include "app/settings/ViewerCacheSettings.h"

namespace velk {

ViewerCacheChoice ReadViewerCacheChoice(const QSettings& settings) {
    return {ReadViewerCacheDir(settings), ReadViewerCacheRetentionDays(settings),
            ReadViewerCacheQuotaBytes(settings)};
}

}  // namespace velk
