/*
 * Reads a JSON store and, when the file is there but gives no document, renames it out of the way
 * so that a later save starts a new file. The caller gets nothing both for an absent store and for
 * an unreadable one; the log tells them apart.
 */
#include "reading/UnreadableStore.h"

#include <ctime>
#include <string>

#include "core/Logger.h"
#include "reading/ProfileStore.h"

namespace velk {
namespace {

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Two unreadable files within one second must not land on the same name.
std::filesystem::path FreeAsideName(const std::filesystem::path& path) {
    const std::string base = path.string() + ".unreadable-" + UtcStamp();
    std::filesystem::path candidate = base;
    std::error_code ec;
    // The names tried are the base, then base-2, base-3 and so on. symlink_status does not follow
    // links, so a dangling link counts as taken too; rename would otherwise replace what holds the
    // name.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)); ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

}  // namespace

std::filesystem::path MoveUnreadableAside(const std::filesystem::path& path) {
    const std::filesystem::path aside = FreeAsideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Logger::Instance().Error("MainWindow", "Could not move an unreadable store aside",
                                 {{"path", path.string()}, {"error", ec.message()}});
        return {};
    }
    Logger::Instance().Warn("MainWindow", "Moved an unreadable store aside",
                            {{"path", path.string()}, {"movedTo", aside.string()}});
    return aside;
}

std::optional<nlohmann::json> ReadStoreOrMoveAside(const std::filesystem::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    // ReadJsonFile returns nothing for a missing file as well, so presence is settled first. If
    // the status query itself fails, the file stays where it is.
    if (ec || !std::filesystem::exists(status)) return std::nullopt;
    if (auto document = ReadJsonFile(path)) return document;
    // The result is not needed here: a failed move is already logged, and the caller gets nothing
    // either way.
    MoveUnreadableAside(path);
    return std::nullopt;
}

}  // namespace velk
