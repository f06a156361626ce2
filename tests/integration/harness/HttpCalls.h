#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <string>

namespace velk::test {

// One buffered exchange with a gateway, for assertions. Status 0 when no answer came.
struct HttpReply {
    int status = 0;
    std::string body;
    httplib::Headers headers;

    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
    std::string Header(const std::string& name) const;
};

HttpReply HttpGet(const std::string& baseUrl, const std::string& path,
                  const std::string& token = {}, const httplib::Headers& extra = {});
HttpReply HttpSend(const std::string& method, const std::string& baseUrl, const std::string& path,
                   const std::string& body, const std::string& contentType,
                   const std::string& token = {});

}  // namespace velk::test
