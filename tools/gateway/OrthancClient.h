#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace velk::gateway {

struct OrthancReply {
    int status = 0;  // 0 when Orthanc could not be reached
    std::string body;

    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// Small buffered requests to the Orthanc REST API; one connection per call, any thread.
class OrthancClient {
public:
    explicit OrthancClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

    OrthancReply Get(const std::string& path) const;
    OrthancReply Post(const std::string& path, const std::string& body) const;
    const std::string& BaseUrl() const { return baseUrl_; }

private:
    std::string baseUrl_;
};

}  // namespace velk::gateway
