/*
 * Hands out a random token for a grant and finds the grant again, under one mutex.
 */
#include "tools/gateway/SessionStore.h"

#include "tools/gateway/SecureRandom.h"

namespace velk::gateway {

std::string SessionStore::Issue(Grant grant) {
    std::string token = RandomHex(32);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::system_clock::now();
    // The sweep is needed because Find erases just the token it was asked for; expired tokens
    // nobody presents again would otherwise pile up.
    std::erase_if(grants_, [&](const auto& entry) { return entry.second.expiresAt <= now; });
    grants_.emplace(token, std::move(grant));
    return token;
}

std::optional<Grant> SessionStore::Find(const std::string& token) {
    std::lock_guard lock(mutex_);
    const auto it = grants_.find(token);
    if (it == grants_.end()) return std::nullopt;
    if (it->second.expiresAt <= std::chrono::system_clock::now()) {
        grants_.erase(it);
        return std::nullopt;
    }
    return it->second;
}

}  // namespace velk::gateway
