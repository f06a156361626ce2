#pragma once

#include <QSettings>

namespace velk {

// Removes the stored legacy account ("orthanc/user", "orthanc/pass"). Start-up calls it before
// sign-in so that an old password does not stay on disk while the user signs in.
void RemoveLegacySecretSettings(QSettings& settings);

// Removes "orthanc/url", "orthanc/user", "orthanc/pass" and "orthanc/cacheDir", in that order,
// whether or not they exist. The settings dialog calls it after saving.
void RemoveLegacySettings(QSettings& settings);

// Carries "orthanc/cacheDir" over to "viewer/cacheDir" when that key is absent or blank, then
// removes the four legacy keys.
void MigrateLegacySettings(QSettings& settings);

}  // namespace velk
