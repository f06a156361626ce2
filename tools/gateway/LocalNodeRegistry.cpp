/*
 * Keeps the list of clinic nodes consistent by holding one mutex for the whole of each scan or
 * change. Results leave as copies, so a caller never refers into the vector, whose storage a later
 * registration may move.
 */
#include "tools/gateway/LocalNodeRegistry.h"

namespace velk::gateway {

std::vector<LocalNodeEntry> LocalNodeRegistry::OfOrganization(
    const std::string& organizationId) const {
    std::lock_guard lock(mutex_);
    std::vector<LocalNodeEntry> out;
    for (const auto& node : nodes_)
        if (node.organizationId == organizationId) out.push_back(node);
    return out;
}

std::optional<LocalNodeEntry> LocalNodeRegistry::Find(const std::string& clinicId) const {
    std::lock_guard lock(mutex_);
    for (const auto& node : nodes_)
        if (node.clinicId == clinicId) return node;
    return std::nullopt;
}

bool LocalNodeRegistry::Register(const std::string& clinicId, const std::string& baseUrl,
                                 const std::string& organizationId, LocalNodeEntry& stored) {
    std::lock_guard lock(mutex_);
    for (auto& node : nodes_) {
        if (node.clinicId != clinicId) continue;
        // A clinic stays with the organization that first held it. A caller from another one
        // changes nothing and gets no copy in stored.
        if (node.organizationId != organizationId) return false;
        node.baseUrl = baseUrl;
        stored = node;
        return true;
    }
    // A node first seen here has no shared secret yet, so it cannot be given sessions.
    nodes_.push_back({clinicId, clinicId, baseUrl, "registered", "", organizationId, ""});
    stored = nodes_.back();
    return true;
}

}  // namespace velk::gateway
