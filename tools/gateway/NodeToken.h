#pragma once

#include <optional>
#include <string>

#include "tools/gateway/SessionStore.h"

namespace velk::gateway {

// Node session tokens travel from the cloud to a node that shares no memory with it, so they are
// signed: random nonce and claims, HMAC-SHA-256 with the secret of that one node.
std::string IssueNodeToken(const Grant& grant, const std::string& secret);

// The grant when the signature, the clinic and the expiry all hold.
std::optional<Grant> VerifyNodeToken(const std::string& token, const std::string& secret,
                                     const std::string& clinicId);

}  // namespace velk::gateway
