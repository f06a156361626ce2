#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace velk::gateway {

enum class GatewayMode { Cloud, LocalNode };

struct Organization {
    std::string id;
    std::string name;
    std::vector<std::string> patientIds;  // the Orthanc studies of these patients belong here
};

struct User {
    std::string id;
    std::string email;
    std::string name;
    std::string role;
    std::string organizationId;
    std::string passwordHash;  // "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"
};

struct LocalNodeEntry {
    std::string clinicId;
    std::string name;
    std::string baseUrl;
    std::string status;
    std::string appVersion;
    std::string organizationId;
    std::string sessionSecret;  // shared with that node; signs its session tokens
};

struct WordTemplate {
    std::string id;
    std::string name;
    std::string description;
    std::string language;
    std::string direction;
};

struct GatewayConfig {
    std::string listenAddress = "127.0.0.1";
    int port = 0;
    GatewayMode mode = GatewayMode::Cloud;
    std::string orthancUrl;
    std::vector<Organization> organizations;
    std::vector<User> users;
    std::vector<LocalNodeEntry> localNodes;  // cloud: the registry; local-node: exactly this node
    std::vector<WordTemplate> templates;
    std::filesystem::path dataDir;
    int threads = 32;
    int sessionLifetimeSeconds = 3600;
    int nodeSessionLifetimeSeconds = 600;
    int wordSessionLifetimeSeconds = 8 * 3600;
    bool faultControl = false;
    nlohmann::json faults = nlohmann::json::array();
};

// Reads and checks the configuration file; throws std::runtime_error naming the problem.
GatewayConfig LoadGatewayConfig(const std::filesystem::path& path);
GatewayConfig ParseGatewayConfig(const nlohmann::json& document);

const Organization* FindOrganization(const GatewayConfig& config, const std::string& id);

}  // namespace velk::gateway
