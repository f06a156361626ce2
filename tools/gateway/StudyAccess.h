#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "tools/gateway/GatewayState.h"

namespace velk::gateway {

enum class Access { Allowed, Forbidden, NotFound, UpstreamFailed };

// The organization an Orthanc study object belongs to (by its PatientID); empty for none.
std::string OrganizationOfStudy(const GatewayConfig& config, const nlohmann::json& study);

// Fetches an Orthanc resource ("/studies/<id>", "/instances/<id>/study", ...) that is or names a
// study, and decides whether the organization may read it. `body` receives Orthanc's reply.
Access CheckStudyResource(GatewayState& state, const std::string& path,
                          const std::string& organizationId, std::string* body = nullptr);

// Finds the Orthanc id of a DICOM UID at one level ("Study" or "Series"); empty when unknown.
// Sets `failed` when Orthanc did not answer.
std::string LookupOrthancId(GatewayState& state, const std::string& uid, const std::string& level,
                            bool& failed);

// Replies 403, 404 or 502 for anything but Allowed; true when allowed.
bool ReplyUnlessAllowed(httplib::Response& res, Access access);

// The Orthanc id of a study the organization may see, found by its StudyInstanceUID; otherwise
// replies 404 (unknown), 403 (another organization's) or 502 (Orthanc failed) and gives nothing.
std::optional<std::string> FindAllowedStudyOrReply(GatewayState& state, const std::string& studyUid,
                                                   const std::string& organizationId,
                                                   httplib::Response& res);

// Orthanc ids and DICOM UIDs: letters, digits, '.', '-', and not dots alone. Anything else cannot
// name a resource.
bool IsPlainId(const std::string& id);

}  // namespace velk::gateway
