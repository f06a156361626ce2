/*
 * Turns the JSON configuration into a GatewayConfig and rejects what the gateway cannot run with.
 * LoadGatewayConfig reads and parses the file, then ParseGatewayConfig takes each field through
 * the typed helpers Text, Number and Array, which name the offending key when they throw. Rules
 * that span several fields are checked last, once the lists are filled.
 */
#include "tools/gateway/GatewayConfig.h"

#include <arpa/inet.h>

#include <fstream>
#include <stdexcept>

namespace velk::gateway {

namespace {

using nlohmann::json;

// Treats null like a missing key: an error if required, otherwise empty text. If object is not a
// JSON object, find returns end(), so a stray number in a list is reported as a missing key.
std::string Text(const json& object, const char* key, bool required = false) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) throw std::runtime_error(std::string("missing \"") + key + "\"");
        return {};
    }
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" must be text");
    return it->get<std::string>();
}

// Unlike Text, only an absent key gives the fallback; an explicit null is an error, and so is 8.0,
// which is not an integer in JSON.
int Number(const json& object, const char* key, int fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" must be an integer");
    return it->get<int>();
}

const json& Array(const json& object, const char* key) {
    // A static empty array lets the function return a reference in every case, and loops over a
    // missing list simply do nothing. Otherwise the reference points into the caller's document,
    // which must outlive it.
    static const json empty = json::array();
    const auto it = object.find(key);
    if (it == object.end()) return empty;
    if (!it->is_array()) throw std::runtime_error(std::string("\"") + key + "\" must be an array");
    return *it;
}

// Only loopback: the gateway is a development stand-in and must never face a network.
bool IsLoopbackAddress(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return address == "::1";
}

}  // namespace

GatewayConfig ParseGatewayConfig(const json& document) {
    if (!document.is_object()) throw std::runtime_error("the configuration must be a JSON object");
    GatewayConfig config;
    // The contains check keeps the default address when the key is absent; a null becomes empty
    // text and then fails the loopback test.
    if (document.contains("listenAddress")) config.listenAddress = Text(document, "listenAddress");
    if (!IsLoopbackAddress(config.listenAddress))
        throw std::runtime_error("listenAddress must be a loopback address");
    config.port = Number(document, "port", 0);
    const std::string mode = Text(document, "mode", true);
    if (mode == "cloud") {
        config.mode = GatewayMode::Cloud;
    } else if (mode == "local-node") {
        config.mode = GatewayMode::LocalNode;
    } else {
        throw std::runtime_error("mode must be \"cloud\" or \"local-node\"");
    }
    config.orthancUrl = Text(document, "orthancUrl", true);
    config.dataDir = Text(document, "dataDir", true);
    // 32 is a floor as well as the default: 8 becomes 32, while 64 stays 64.
    config.threads = std::max(32, Number(document, "threads", 32));
    config.sessionLifetimeSeconds = Number(document, "sessionLifetimeSeconds", 3600);
    config.nodeSessionLifetimeSeconds = Number(document, "nodeSessionLifetimeSeconds", 600);
    config.wordSessionLifetimeSeconds = Number(document, "wordSessionLifetimeSeconds", 8 * 3600);
    config.faultControl = document.value("faultControl", false);
    // Copied unchecked; the FaultSwitches constructor validates it when the state is built.
    if (document.contains("faults")) config.faults = document.at("faults");

    for (const json& o : Array(document, "organizations")) {
        Organization org{Text(o, "id", true), Text(o, "name"), {}};
        for (const json& p : Array(o, "patientIds")) org.patientIds.push_back(p.get<std::string>());
        config.organizations.push_back(std::move(org));
    }
    for (const json& u : Array(document, "users")) {
        config.users.push_back({Text(u, "id", true), Text(u, "email", true), Text(u, "name"),
                                Text(u, "role"), Text(u, "organizationId"),
                                Text(u, "passwordHash", true)});
    }
    for (const json& n : Array(document, "localNodes")) {
        config.localNodes.push_back({Text(n, "clinicId", true), Text(n, "name"), Text(n, "baseUrl"),
                                     Text(n, "status"), Text(n, "appVersion"),
                                     Text(n, "organizationId", true), Text(n, "sessionSecret")});
    }
    for (const json& t : Array(document, "templates")) {
        config.templates.push_back({Text(t, "id", true), Text(t, "name", true),
                                    Text(t, "description"), Text(t, "language"),
                                    Text(t, "direction")});
    }
    // Text does not require sessionSecret, because a cloud registry entry may go without one. A
    // local node may not, so it is enforced here along with the single entry.
    if (config.mode == GatewayMode::LocalNode &&
        (config.localNodes.size() != 1 || config.localNodes.front().sessionSecret.empty()))
        throw std::runtime_error(
            "a local node needs exactly one localNodes entry with a sessionSecret");
    return config;
}

GatewayConfig LoadGatewayConfig(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // With exceptions turned off, a syntax error gives a discarded value, which lets the message
    // name the file.
    json document = json::parse(in, nullptr, false);
    if (document.is_discarded()) throw std::runtime_error(path.string() + " is not valid JSON");
    return ParseGatewayConfig(document);
}

// Returns the first match, or null if there is none. The pointer refers into config.organizations,
// so it is valid only while that vector is unchanged.
const Organization* FindOrganization(const GatewayConfig& config, const std::string& id) {
    for (const Organization& org : config.organizations)
        if (org.id == id) return &org;
    return nullptr;
}

}  // namespace velk::gateway
