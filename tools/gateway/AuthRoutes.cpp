/*
 * Serves login and the question of who is logged in. Login finds the user by e-mail, verifies the
 * password and issues a session token for a grant. Me goes the other way, from the request's
 * session to the user id and then to the configured user. Both answer with the same user object,
 * which leaves out the password hash.
 */
#include "tools/gateway/AuthRoutes.h"

#include <algorithm>
#include <cctype>

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/PasswordHash.h"
#include "tools/gateway/RequestAuth.h"

namespace velk::gateway {

namespace {

std::string Folded(std::string text) {
    // The character is taken as unsigned because isspace is undefined for negative values other
    // than EOF.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
    text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

nlohmann::json UserJson(const GatewayConfig& config, const User& user) {
    const Organization* org = FindOrganization(config, user.organizationId);
    return {{"id", user.id},
            {"email", user.email},
            {"name", user.name},
            {"role", user.role},
            {"organizationId", user.organizationId},
            {"organizationName", org ? org->name : std::string()}};
}

const User* FindUser(const GatewayConfig& config, const std::string& id) {
    for (const User& user : config.users)
        if (user.id == id) return &user;
    return nullptr;
}

void Login(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto body = ParseObjectBody(req);
    const std::string email = body ? RequiredText(*body, "email") : std::string();
    const auto password = body ? body->find("password") : nlohmann::json::const_iterator();
    // The order matters: without a body the password iterator belongs to no object, so !body has
    // to end the test before the iterator is compared.
    if (!body || email.empty() || password == body->end() || !password->is_string()) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    const GatewayConfig& config = call.state.config;
    const User* found = nullptr;
    // The loop does not stop at a match, so the last of several equal addresses counts.
    for (const User& user : config.users)
        if (Folded(user.email) == Folded(email)) found = &user;
    // An unknown e-mail costs the same hashing time as a wrong password.
    static const std::string kDecoy = HashPassword("decoy", kDefaultPasswordIterations);
    const bool ok =
        VerifyPassword(password->get<std::string>(), found ? found->passwordHash : kDecoy);
    // Both conditions are needed: a password that matches the decoy still has no user behind it.
    if (!found || !ok) {
        call.state.Audit("AUTH_LOGIN_FAILED", nullptr, {{"email", email}});
        SendError(res, 401, "Invalid e-mail or password", "INVALID_CREDENTIALS");
        return;
    }
    Grant grant{
        found->id,
        found->organizationId,
        found->role,
        {},
        std::chrono::system_clock::now() + std::chrono::seconds(config.sessionLifetimeSeconds)};
    const std::string token = call.state.sessions.Issue(grant);
    call.state.Audit("AUTH_LOGIN", &grant);
    SendJson(res, 200, {{"token", token}, {"user", UserJson(config, *found)}});
}

void Me(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    // Nothing is written here, as RequireSession was given the response to refuse with.
    if (!grant) return;
    const User* user = FindUser(call.state.config, grant->userId);
    // A session may name a user the configuration does not hold; it is answered like an invalid
    // token.
    if (!user) {
        SendError(res, 401, "Invalid or expired token", "INVALID_TOKEN");
        return;
    }
    SendJson(res, 200, {{"user", UserJson(call.state.config, *user)}});
}

}  // namespace

void RegisterAuthRoutes(Router& router) {
    router.Post("/api/auth/login", "login", Login);
    router.Get("/api/auth/me", "me", Me);
}

}  // namespace velk::gateway
