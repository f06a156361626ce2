/*
 * Answers the HTTP requests that list, register and open sessions on clinic nodes, and the two
 * requests a node answers itself. The cloud handlers start from a session grant and the node
 * handlers from a signed node token, and a failed check has already sent its reply, so the handler
 * just returns. Opening a session turns the caller's grant into a token signed with the target
 * node's secret, which the node side later checks. Some replies can be falsified by the fault
 * switches carried in the call.
 */
#include "tools/gateway/LocalNodeRoutes.h"

#include <algorithm>
#include <cctype>

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/NodeToken.h"
#include "tools/gateway/RequestAuth.h"
#include "tools/gateway/StudyAccess.h"

namespace velk::gateway {

namespace {

using nlohmann::json;

// Leaves out the organization and above all the session secret, which must never reach a client:
// whoever holds it can sign node tokens.
json NodeJson(const LocalNodeEntry& node) {
    return {{"clinicId", node.clinicId},
            {"name", node.name},
            {"baseUrl", node.baseUrl},
            {"status", node.status},
            {"appVersion", node.appVersion}};
}

bool IsAdministrator(const std::string& role) {
    std::string lower = role;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "admin" || lower == "administrator";
}

bool IsHttpUrl(const std::string& url) {
    return (url.rfind("http://", 0) == 0 && url.size() > 7) ||
           (url.rfind("https://", 0) == 0 && url.size() > 8);
}

// The fault switch that makes a reply name another clinic or organization.
std::string Altered(const std::string& value, bool wrong) {
    return wrong ? value + "-other" : value;
}

void ListNodes(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    json nodes = json::array();
    for (const auto& node : call.state.nodes.OfOrganization(grant->organizationId))
        nodes.push_back(NodeJson(node));
    SendJson(res, 200, {{"nodes", nodes}});
}

void RegisterNode(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    if (!IsAdministrator(grant->role)) {
        SendError(res, 403, "Administrator role required", "FORBIDDEN");
        return;
    }
    const auto body = ParseObjectBody(req);
    // A missing or unparsable body leaves both texts empty, and IsHttpUrl refuses an empty
    // address, so that case ends in the same 400 as a bad field.
    const std::string clinicId = body ? RequiredText(*body, "clinicId") : std::string();
    const std::string baseUrl = body ? RequiredText(*body, "baseUrl") : std::string();
    if (!IsPlainId(clinicId) || !IsHttpUrl(baseUrl)) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    LocalNodeEntry stored;
    // The organization comes from the grant and not from the body, so an administrator can
    // register or move nodes only within their own organization.
    if (!call.state.nodes.Register(clinicId, baseUrl, grant->organizationId, stored)) {
        SendForbidden(res);
        return;
    }
    call.state.Audit("LOCAL_NODE_REGISTER", &*grant,
                     {{"clinicId", clinicId}, {"baseUrl", baseUrl}});
    SendJson(res, 200, {{"node", NodeJson(stored)}});
}

void OpenNodeSession(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    const auto body = ParseObjectBody(req);
    const std::string clinicId = body ? RequiredText(*body, "clinicId") : std::string();
    if (clinicId.empty()) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    const auto node = call.state.nodes.Find(clinicId);
    if (!node) {
        SendNotFound(res);
        return;
    }
    if (node->organizationId != grant->organizationId) {
        SendForbidden(res);
        return;
    }
    // Nodes added at run time are stored with an empty secret, so they stop here; only an entry
    // that carries a secret can have a token signed for it.
    if (node->sessionSecret.empty()) {
        SendError(res, 409, "Local Node is not paired with the cloud", "NODE_NOT_PAIRED");
        return;
    }
    const int lifetime = call.state.config.nodeSessionLifetimeSeconds;
    // User, organization and role carry over from the session; clinic and expiry are replaced, so
    // the token is bound to one node and has its own lifetime. The audit entry below still uses
    // the unchanged session grant.
    Grant nodeGrant = *grant;
    nodeGrant.clinicId = clinicId;
    nodeGrant.expiresAt = std::chrono::system_clock::now() + std::chrono::seconds(lifetime);
    json reply = {{"baseUrl", node->baseUrl},
                  {"token", IssueNodeToken(nodeGrant, node->sessionSecret)},
                  {"expiresInSeconds", lifetime},
                  {"clinicId", Altered(clinicId, call.fault && call.fault->wrongClinicId)}};
    // A JSON null in the fault drops the field from the reply, and another value replaces it. The
    // expiry signed into the token stays the configured one either way.
    if (call.fault && call.fault->expiresInSeconds) {
        if (call.fault->expiresInSeconds->is_null()) {
            reply.erase("expiresInSeconds");
        } else {
            reply["expiresInSeconds"] = *call.fault->expiresInSeconds;
        }
    }
    call.state.Audit("LOCAL_NODE_SESSION", &*grant, {{"clinicId", clinicId}});
    SendJson(res, 200, reply);
}

void Identity(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    // The grant serves only as a gate here; the reply is built from the node's own configuration.
    if (!RequireNodeToken(call.state, req, res)) return;
    const LocalNodeEntry& node = call.state.config.localNodes.front();
    const bool wrongClinic = call.fault && call.fault->wrongClinicId;
    const bool wrongOrganization = call.fault && call.fault->wrongOrganizationId;
    SendJson(res, 200,
             {{"clinicId", Altered(node.clinicId, wrongClinic)},
              {"organizationId", Altered(node.organizationId, wrongOrganization)}});
}

void ResolveStudy(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireNodeToken(call.state, req, res);
    if (!grant) return;
    const std::string uid = req.get_param_value("studyInstanceUID");
    if (!IsPlainId(uid)) {
        SendBadRequest(res, "Malformed query");
        return;
    }
    // The lookup is limited to the organization in the token. Without an id the reply has already
    // been written to res, so nothing more may be sent.
    const auto orthancId = FindAllowedStudyOrReply(call.state, uid, grant->organizationId, res);
    if (!orthancId) return;
    SendJson(res, 200, {{"orthancId", *orthancId}});
}

}  // namespace

void RegisterLocalNodeRoutes(Router& router) {
    router.Get("/apps/pacs/api/desktop/local-nodes", "localNodes", ListNodes);
    router.Post("/apps/pacs/api/desktop/local-nodes", "registerNode", RegisterNode);
    router.Post("/apps/pacs/api/desktop/local-nodes/session", "nodeSession", OpenNodeSession);
}

void RegisterNodeRoutes(Router& router) {
    router.Get("/api/local-node/desktop/identity", "nodeIdentity", Identity);
    router.Get("/api/local-node/desktop/resolve-study", "resolveStudy", ResolveStudy);
}

}  // namespace velk::gateway
