/*
 * Keeps sessions in a mutex-guarded map, purging lapsed ones on insertion and filtering them again
 * on lookup.
 */
#include "tools/gateway/WordSessions.h"

namespace velk::gateway {

void WordSessions::Add(const WordSession& session) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::system_clock::now();
    std::erase_if(sessions_, [&](const auto& entry) { return entry.second.expires <= now; });
    sessions_[session.sessionId] = session;
}

std::optional<WordSession> WordSessions::Find(const std::string& sessionId) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(sessionId);
    // Only Add purges, so an entry can be past its expiry and still be in the map.
    if (it == sessions_.end() || it->second.expires <= std::chrono::system_clock::now())
        return std::nullopt;
    return it->second;
}

}  // namespace velk::gateway
