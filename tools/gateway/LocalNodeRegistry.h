#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/gateway/GatewayConfig.h"

namespace velk::gateway {

// The cloud's list of Local Nodes: the configured ones plus those registered at run time.
class LocalNodeRegistry {
public:
    explicit LocalNodeRegistry(std::vector<LocalNodeEntry> nodes) : nodes_(std::move(nodes)) {}

    std::vector<LocalNodeEntry> OfOrganization(const std::string& organizationId) const;
    std::optional<LocalNodeEntry> Find(const std::string& clinicId) const;
    // Adds the node or moves it to a new address; false when the clinic is another organization's.
    bool Register(const std::string& clinicId, const std::string& baseUrl,
                  const std::string& organizationId, LocalNodeEntry& stored);

private:
    mutable std::mutex mutex_;
    std::vector<LocalNodeEntry> nodes_;
};

}  // namespace velk::gateway
