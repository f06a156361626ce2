/*
 * Declares the session record and a lockable store whose lookup returns a copy, so a caller holds
 * no reference into the map.
 */
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velk::gateway {

struct WordSession {
    std::string sessionId;
    std::string reportId;
    std::string documentId;
    std::string versionId;
    std::string fileName;
    std::string expiresAt;
    std::string studyInstanceUID;
    std::string organizationId;
    std::string userId;
    // Add and Find judge expiry by this value alone; the expiresAt string plays no part.
    std::chrono::system_clock::time_point expires;
};

// Open report sessions, in memory; an expired session is gone.
class WordSessions {
public:
    void Add(const WordSession& session);
    std::optional<WordSession> Find(const std::string& sessionId);

private:
    std::mutex mutex_;
    std::map<std::string, WordSession> sessions_;
};

}  // namespace velk::gateway
