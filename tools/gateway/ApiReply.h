#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace velk::gateway {

// The type of every JSON reply. httplib compresses a plain "application/json" body, and with
// Brotli at its highest quality when the client takes Brotli, as Qt does: some 30 ms for the
// 20 KB instance list of a CBCT series, against 1 ms to send it as it is over the loopback.
inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

// Every error reply: {error, message, code} with one fixed English text.
void SendError(httplib::Response& res, int status, const std::string& text,
               const std::string& code);
void SendJson(httplib::Response& res, int status, const nlohmann::json& body);

// Convenience replies for the common errors.
void SendBadRequest(httplib::Response& res, const std::string& text);
void SendNotFound(httplib::Response& res);
void SendForbidden(httplib::Response& res);
void SendUpstreamFailure(httplib::Response& res);

// A JSON object body, or nothing when the body is not one.
std::optional<nlohmann::json> ParseObjectBody(const httplib::Request& req);

// A member that must be non-empty text; empty when missing or of another type.
std::string RequiredText(const nlohmann::json& object, const char* key);

}  // namespace velk::gateway
