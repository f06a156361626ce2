#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace velk::gateway {

// One route's injected misbehaviour, for tests of the client's error paths.
struct FaultSpec {
    std::string route;
    int status = 0;                     // reply with this status and an error body instead
    int delayMs = 0;                    // wait before replying
    long long stallAfterBytes = -1;     // pause the body after this many bytes ...
    int stallMs = 0;                    // ... for this long
    long long truncateAfterBytes = -1;  // close the connection after this many body bytes
    long long oversizeBytes = 0;  // append this many zero bytes (Content-Length includes them)
    bool malformedJson = false;   // cut a JSON body in half
    std::string multipart;        // quotedBoundary, lfLineEnds, preamble, tooFewParts, tooManyParts
    int failNthInstance = 0;      // the n-th instance (1-based) of this route fails
    bool wrongClinicId = false;
    bool wrongOrganizationId = false;
    std::optional<nlohmann::json> expiresInSeconds;  // reported by node sessions; null omits it

    bool AltersBody() const {
        return stallAfterBytes >= 0 || truncateAfterBytes >= 0 || oversizeBytes > 0;
    }
};

// The route names a fault may name, matching the gateway's routes.
inline constexpr const char* kFaultRoutes[] = {"login",          "me",
                                               "studies",        "viewerAudit",
                                               "localNodes",     "registerNode",
                                               "nodeSession",    "nodeIdentity",
                                               "resolveStudy",   "proxyStudy",
                                               "proxySeries",    "proxyInstanceFile",
                                               "proxyDicomWeb",  "wordTemplates",
                                               "wordSession",    "wordDocumentGet",
                                               "wordDocumentPut"};

// The configured faults, replaceable at run time through the control route.
class FaultSwitches {
public:
    explicit FaultSwitches(const nlohmann::json& faults) { Replace(faults); }

    // Throws std::runtime_error for an unknown route or a malformed entry; keeps the old set then.
    void Replace(const nlohmann::json& faults);
    std::optional<FaultSpec> For(const std::string& route) const;
    // 1 for the first request of the route since the faults were set, 2 for the next, ...
    int Count(const std::string& route);

private:
    mutable std::mutex mutex_;
    std::map<std::string, FaultSpec> specs_;
    std::map<std::string, int> counters_;
};

}  // namespace velk::gateway
