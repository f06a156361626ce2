/*
 * Works on the stored settings on both sides of sign-in: old secrets go before it, migration and
 * the cache policy follow it. Each entry point opens a default QSettings, which finds its store by
 * the application's organization and name, so the identity must be set earlier. The cache step
 * reads its folder, retention and quota after the migration, on the same object, so migrated
 * values count at once.
 */
#include "workstation/startup/StartupSettings.h"

#include <QSettings>

#include <exception>
#include <filesystem>

#include "app/settings/LegacySettingsMigration.h"
#include "app/settings/ViewerCacheSettings.h"
#include "core/LogFields.h"
#include "core/Logger.h"
#include "storage/ViewerCachePolicy.h"
#include "storage/ViewerStorageScope.h"
#include "workstation/startup/StartupPaths.h"

namespace velk {

namespace {

constexpr char kComponent[] = "Storage";

// The cache policy counts time in 100-ns units since 1970.
std::int64_t PolicyTime(std::chrono::system_clock::time_point now) {
    using Units = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    // One unit is a ten-millionth of a second, so one second after the epoch gives 10000000; a
    // remainder below 100 ns is cut off.
    return std::chrono::duration_cast<Units>(now.time_since_epoch()).count();
}

void EnforceCachePolicy(const QSettings& settings, const SessionUser& user,
                        std::chrono::system_clock::time_point now) {
    // Building the scope and reading the settings sit inside the try as well, so a standard
    // exception from any of these steps ends as a warning and the start goes on.
    try {
        const QString scope = MakeViewerStorageScope(user.organizationId, user.id);
        const std::filesystem::path cacheRoot = ToFileSystemPath(ReadViewerCacheDir(settings));
        // As an example of the conversion below, a stored retention of -1 becomes 4294967295 days.
        ViewerCachePolicy policy;
        // A negative setting wraps to a huge retention, which the policy refuses.
        policy.retentionDays = static_cast<std::uint32_t>(ReadViewerCacheRetentionDays(settings));
        policy.maxBytes = ReadViewerCacheQuotaBytes(settings);
        const ViewerCachePolicyResult result =
            EnforceViewerCachePolicy(cacheRoot, scope, policy, PolicyTime(now));
        LogFields fields;
        AddLogField(fields, "retentionDays", static_cast<std::int64_t>(policy.retentionDays));
        AddLogField(fields, "remainingBytes", static_cast<std::int64_t>(result.remainingBytes));
        AddLogField(fields, "removedDirectories",
                    static_cast<std::int64_t>(result.removedDirectories));
        Logger::Instance().Info(kComponent, "Viewer cache policy applied", std::move(fields));
    } catch (const std::exception& e) {
        LogFields fields;
        AddLogField(fields, "reason", e.what());
        Logger::Instance().Warn(kComponent, "Viewer cache policy could not be applied",
                                std::move(fields));
    }
}

}  // namespace

void DropLegacySecretsBeforeSignIn() {
    QSettings settings;
    RemoveLegacySecretSettings(settings);
}

void ApplySignedInSettings(const SessionUser& user, std::chrono::system_clock::time_point now) {
    QSettings settings;
    MigrateLegacySettings(settings);
    EnforceCachePolicy(settings, user, now);
}

}  // namespace velk
