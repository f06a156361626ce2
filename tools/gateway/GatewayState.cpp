/*
 * Builds the shared state from the configuration, creating the data folder before any log is
 * opened in it, and writes audit records.
 */
#include "tools/gateway/GatewayState.h"

#include "core/PrivateFiles.h"

#include <stdexcept>

namespace velk::gateway {

namespace {

const std::filesystem::path& PrepareDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!CreatePrivateDirectories(dir, ec))
        throw std::runtime_error("cannot create the data folder " + dir.string());
    return dir;
}

}  // namespace

// Members initialise in the header's declaration order. They read config, not cfg, which has been
// moved from by then.
GatewayState::GatewayState(GatewayConfig cfg)
    : config(std::move(cfg)),
      orthanc(config.orthancUrl),
      faults(config.faults),
      requestLog(PrepareDataDir(config.dataDir) / "requests.jsonl"),
      auditLog(config.dataDir / "audit.jsonl"),
      nodes(config.localNodes),
      reports(config.dataDir / "reports") {}

void GatewayState::Audit(const std::string& event, const Grant* who, nlohmann::json fields) {
    // Set last, so these keys replace any of the same name from the caller. A null who leaves out
    // the user fields.
    fields["ts"] = UtcTimestamp();
    fields["event"] = event;
    if (who) {
        fields["userId"] = who->userId;
        fields["organizationId"] = who->organizationId;
    }
    auditLog.Append(fields);
}

}  // namespace velk::gateway
