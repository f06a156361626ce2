/*
 * Holds the injected faults by route and counts requests per route. JSON entries are checked one
 * by one into FaultSpec values, and a complete set then replaces the old one under the mutex that
 * also guards lookups and counters.
 */
#include "tools/gateway/FaultSwitches.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace velk::gateway {

namespace {

// Absent keys take the defaults given here, while a present key of the wrong type makes nlohmann
// throw its own exception, so callers should catch std::exception.
FaultSpec ParseSpec(const nlohmann::json& entry) {
    if (!entry.is_object()) throw std::runtime_error("a fault must be a JSON object");
    FaultSpec spec;
    spec.route = entry.value("route", "");
    const bool known = std::any_of(std::begin(kFaultRoutes), std::end(kFaultRoutes),
                                   [&](const char* name) { return spec.route == name; });
    if (!known) throw std::runtime_error("unknown fault route \"" + spec.route + "\"");
    spec.status = entry.value("status", 0);
    spec.delayMs = entry.value("delayMs", 0);
    // -1 means off, since 0 is a real setting: stall before the first body byte.
    spec.stallAfterBytes = entry.value("stallAfterBytes", -1LL);
    spec.stallMs = entry.value("stallMs", 0);
    spec.truncateAfterBytes = entry.value("truncateAfterBytes", -1LL);
    spec.oversizeBytes = entry.value("oversizeBytes", 0LL);
    spec.malformedJson = entry.value("malformedJson", false);
    spec.multipart = entry.value("multipart", "");
    static const char* kVariants[] = {"",         "quotedBoundary", "lfLineEnds",
                                      "preamble", "tooFewParts",    "tooManyParts"};
    if (std::none_of(std::begin(kVariants), std::end(kVariants),
                     [&](const char* v) { return spec.multipart == v; }))
        throw std::runtime_error("unknown multipart variant \"" + spec.multipart + "\"");
    spec.failNthInstance = entry.value("failNthInstance", 0);
    spec.wrongClinicId = entry.value("wrongClinicId", false);
    spec.wrongOrganizationId = entry.value("wrongOrganizationId", false);
    if (entry.contains("expiresInSeconds")) spec.expiresInSeconds = entry.at("expiresInSeconds");
    return spec;
}

}  // namespace

void FaultSwitches::Replace(const nlohmann::json& faults) {
    if (!faults.is_array()) throw std::runtime_error("faults must be a JSON array");
    // Parsing into a local map leaves the current set untouched if any entry throws. When two
    // entries name the same route, the later one wins.
    std::map<std::string, FaultSpec> specs;
    for (const auto& entry : faults) {
        FaultSpec spec = ParseSpec(entry);
        specs[spec.route] = std::move(spec);
    }
    std::lock_guard lock(mutex_);
    specs_ = std::move(specs);
    // Cleared under the same lock as the swap, so numbering restarts at 1 with the new set.
    counters_.clear();
}

std::optional<FaultSpec> FaultSwitches::For(const std::string& route) const {
    std::lock_guard lock(mutex_);
    const auto it = specs_.find(route);
    if (it == specs_.end()) return std::nullopt;
    // Returns a copy, which stays valid if Replace runs while the request is still being served.
    return it->second;
}

int FaultSwitches::Count(const std::string& route) {
    std::lock_guard lock(mutex_);
    return ++counters_[route];
}

}  // namespace velk::gateway
