#pragma once

#include <string>

namespace velk::gateway {

inline constexpr int kDefaultPasswordIterations = 310000;

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh 16-byte salt.
std::string HashPassword(const std::string& password, int iterations = kDefaultPasswordIterations);

// Constant-time comparison; a malformed stored hash never matches.
bool VerifyPassword(const std::string& password, const std::string& encoded);

}  // namespace velk::gateway
