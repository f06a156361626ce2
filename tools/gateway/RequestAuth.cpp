/*
 * Turns the bearer token of a request into a grant, or sends a 401 and returns nothing. Cloud
 * sessions are looked up in the session store, while node tokens are verified by signature alone.
 */
#include "tools/gateway/RequestAuth.h"

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/NodeToken.h"

namespace velk::gateway {

namespace {

std::string BearerToken(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string scheme = "Bearer ";
    // A header with the scheme but no token also gives an empty text, which callers treat as no
    // token given.
    if (header.size() <= scheme.size() || header.compare(0, scheme.size(), scheme) != 0) return {};
    return header.substr(scheme.size());
}

std::optional<Grant> Refuse(httplib::Response& res, bool tokenGiven) {
    if (tokenGiven) {
        SendError(res, 401, "Invalid or expired token", "INVALID_TOKEN");
    } else {
        SendError(res, 401, "Authentication required", "UNAUTHENTICATED");
    }
    return std::nullopt;
}

}  // namespace

std::optional<Grant> RequireSession(GatewayState& state, const httplib::Request& req,
                                    httplib::Response& res) {
    const std::string token = BearerToken(req);
    if (token.empty()) return Refuse(res, false);
    auto grant = state.sessions.Find(token);
    if (!grant) return Refuse(res, true);
    return grant;
}

std::optional<Grant> RequireNodeToken(GatewayState& state, const httplib::Request& req,
                                      httplib::Response& res) {
    const std::string token = BearerToken(req);
    if (token.empty()) return Refuse(res, false);
    // The first configured node stands for this process, so the list must not be empty.
    const LocalNodeEntry& node = state.config.localNodes.front();
    auto grant = VerifyNodeToken(token, node.sessionSecret, node.clinicId);
    // VerifyNodeToken compares only the clinic, so the organization is checked here.
    if (!grant || grant->organizationId != node.organizationId) return Refuse(res, true);
    return grant;
}

}  // namespace velk::gateway
