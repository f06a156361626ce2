#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velk::gateway {

// Who a bearer token speaks for. Node tokens also carry the one clinic that accepts them.
struct Grant {
    std::string userId;
    std::string organizationId;
    std::string role;
    std::string clinicId;
    std::chrono::system_clock::time_point expiresAt;
};

// Cloud session tokens: 256 random bits each, kept only in memory and dropped once expired.
class SessionStore {
public:
    std::string Issue(Grant grant);
    std::optional<Grant> Find(const std::string& token);

private:
    std::mutex mutex_;
    std::map<std::string, Grant> grants_;
};

}  // namespace velk::gateway
