/*
 * Writes the gateway's JSON replies and reads its JSON requests. The named error replies go
 * through SendError, which passes its object to SendJson, where status, body and content type are
 * set. Bad input comes back as an empty value, so callers must test for it.
 */
#include "tools/gateway/ApiReply.h"

namespace velk::gateway {

void SendError(httplib::Response& res, int status, const std::string& text,
               const std::string& code) {
    SendJson(res, status, {{"error", text}, {"message", text}, {"code", code}});
}

void SendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    // Invalid UTF-8 is replaced in the output. With the default handler dump would throw on it.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                    kJsonContentType);
}

void SendBadRequest(httplib::Response& res, const std::string& text) {
    SendError(res, 400, text, "BAD_REQUEST");
}

void SendNotFound(httplib::Response& res) {
    SendError(res, 404, "Not found", "NOT_FOUND");
}

void SendForbidden(httplib::Response& res) {
    SendError(res, 403, "Access to this resource is not allowed", "FORBIDDEN");
}

void SendUpstreamFailure(httplib::Response& res) {
    SendError(res, 502, "The PACS did not answer", "UPSTREAM_FAILED");
}

std::optional<nlohmann::json> ParseObjectBody(const httplib::Request& req) {
    // With exceptions off, malformed text yields a discarded value, which is no object either, so
    // one check covers it together with arrays and plain values.
    auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

std::string RequiredText(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace velk::gateway
