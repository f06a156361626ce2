/*
 * Performs single blocking HTTP requests, with a new client for each call, and flattens the
 * outcome into an HttpReply. HttpGet and HttpSend build their headers through WithToken and
 * convert through ToReply, so a transport failure surfaces as status 0 instead of an exception.
 */
#include "harness/HttpCalls.h"

namespace velk::test {

namespace {

httplib::Headers WithToken(const std::string& token, httplib::Headers headers = {}) {
    // An empty token sends no bearer header at all, which lets a test call without signing in.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return headers;
}

HttpReply ToReply(const httplib::Result& result) {
    if (!result) return {};
    return {result->status, result->body, result->headers};
}

}  // namespace

std::string HttpReply::Header(const std::string& name) const {
    // The header map of httplib ignores case, and of a repeated header just one value is returned.
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

HttpReply HttpGet(const std::string& baseUrl, const std::string& path, const std::string& token,
                  const httplib::Headers& extra) {
    httplib::Client client(baseUrl);
    client.set_read_timeout(120, 0);
    return ToReply(client.Get(path, WithToken(token, extra)));
}

HttpReply HttpSend(const std::string& method, const std::string& baseUrl, const std::string& path,
                   const std::string& body, const std::string& contentType,
                   const std::string& token) {
    httplib::Client client(baseUrl);
    client.set_read_timeout(120, 0);
    // Anything other than "PUT" goes out as a POST.
    if (method == "PUT") return ToReply(client.Put(path, WithToken(token), body, contentType));
    return ToReply(client.Post(path, WithToken(token), body, contentType));
}

}  // namespace velk::test
