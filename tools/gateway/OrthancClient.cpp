/*
 * Sends one blocking HTTP request per call and reduces the outcome to a status and a body. A
 * failed transfer becomes the default reply with status 0, while an HTTP error status passes
 * through unchanged.
 */
#include "tools/gateway/OrthancClient.h"

#include <httplib.h>

namespace velk::gateway {

namespace {

OrthancReply ToReply(const httplib::Result& result) {
    if (!result) return {};
    return {result->status, result->body};
}

}  // namespace

OrthancReply OrthancClient::Get(const std::string& path) const {
    httplib::Client client(baseUrl_);
    client.set_read_timeout(60, 0);
    return ToReply(client.Get(path));
}

OrthancReply OrthancClient::Post(const std::string& path, const std::string& body) const {
    httplib::Client client(baseUrl_);
    client.set_read_timeout(60, 0);
    return ToReply(client.Post(path, body, "application/json"));
}

}  // namespace velk::gateway
