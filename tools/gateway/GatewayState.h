/*
 * Gathers the configuration, stores, fault set and logs into one object that GatewayServer owns
 * and hands to the routes.
 */
#pragma once

#include "tools/gateway/FaultSwitches.h"
#include "tools/gateway/GatewayConfig.h"
#include "tools/gateway/JsonLinesFile.h"
#include "tools/gateway/LocalNodeRegistry.h"
#include "tools/gateway/OrthancClient.h"
#include "tools/gateway/ReportStore.h"
#include "tools/gateway/SessionStore.h"
#include "tools/gateway/WordSessions.h"

namespace velk::gateway {

// Everything the routes share; each member guards itself.
struct GatewayState {
    explicit GatewayState(GatewayConfig cfg);

    // Must stay first, because later members are constructed from it.
    GatewayConfig config;
    OrthancClient orthanc;
    SessionStore sessions;
    FaultSwitches faults;
    // Must stay ahead of auditLog, since its initialiser creates the data folder that auditLog
    // opens its file in.
    JsonLinesFile requestLog;
    JsonLinesFile auditLog;
    LocalNodeRegistry nodes;
    ReportStore reports;
    WordSessions wordSessions;

    void Audit(const std::string& event, const Grant* who,
               nlohmann::json fields = nlohmann::json::object());
};

}  // namespace velk::gateway
