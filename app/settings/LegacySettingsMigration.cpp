/*
 * Copies a legacy cache folder to its current key, then deletes the old keys; the stored account
 * can also be removed on its own.
 */
#include "app/settings/LegacySettingsMigration.h"

#include "app/settings/SettingsKeys.h"
#include "app/settings/ViewerCacheSettings.h"

namespace velk {

void RemoveLegacySecretSettings(QSettings& settings) {
    settings.remove(settings::kLegacyUser);
    settings.remove(settings::kLegacyPass);
}

void RemoveLegacySettings(QSettings& settings) {
    settings.remove(settings::kLegacyUrl);
    RemoveLegacySecretSettings(settings);
    settings.remove(settings::kLegacyCacheDir);
}

void MigrateLegacySettings(QSettings& settings) {
    if (!IsViewerCacheDirChosen(settings) && settings.contains(settings::kLegacyCacheDir)) {
        settings.setValue(settings::kCacheDir, settings.value(settings::kLegacyCacheDir));
    }
    // Removal comes last because the copy above reads kLegacyCacheDir; a second run finds nothing
    // left to copy.
    RemoveLegacySettings(settings);
}

}  // namespace velk
