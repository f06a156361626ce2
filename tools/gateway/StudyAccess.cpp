/*
 * Decides whether an organization may read a study held by Orthanc. A DICOM UID is turned into an
 * Orthanc id, the study is fetched by that id, and its PatientID is looked up in the configured
 * organizations. The result travels as an Access value until ReplyUnlessAllowed writes an error
 * reply or lets the caller go on. FindAllowedStudyOrReply runs this whole chain, and a caller that
 * gets nothing from it must stop, because the reply is already written.
 */
#include "tools/gateway/StudyAccess.h"

#include <algorithm>

#include "tools/gateway/ApiReply.h"

namespace velk::gateway {

std::string OrganizationOfStudy(const GatewayConfig& config, const nlohmann::json& study) {
    const auto tags = study.find("PatientMainDicomTags");
    if (tags == study.end() || !tags->is_object()) return {};
    const std::string patientId = tags->value("PatientID", "");
    // The first organization in configuration order wins if a patient is listed under two.
    for (const Organization& org : config.organizations)
        if (std::find(org.patientIds.begin(), org.patientIds.end(), patientId) !=
            org.patientIds.end())
            return org.id;
    return {};
}

Access CheckStudyResource(GatewayState& state, const std::string& path,
                          const std::string& organizationId, std::string* body) {
    const OrthancReply reply = state.orthanc.Get(path);
    if (reply.status == 404) return Access::NotFound;
    if (reply.status != 200) return Access::UpstreamFailed;
    const auto study = reply.Json();
    if (!study.is_object()) return Access::UpstreamFailed;
    // Filled before the owner is known, so look at the returned Access before using it.
    if (body) *body = reply.body;
    // Studies of no organization are nobody's: refused like another organization's.
    const std::string owner = OrganizationOfStudy(state.config, study);
    // Without the test for empty, a study of no organization would match a caller whose
    // organizationId is empty.
    return !owner.empty() && owner == organizationId ? Access::Allowed : Access::Forbidden;
}

std::string LookupOrthancId(GatewayState& state, const std::string& uid, const std::string& level,
                            bool& failed) {
    failed = false;
    const OrthancReply reply = state.orthanc.Post("/tools/lookup", uid);
    const auto matches = reply.Json();
    if (reply.status != 200 || !matches.is_array()) {
        failed = true;
        return {};
    }
    // A match at another level is passed over, so a series UID looked up as "Study" counts as
    // unknown.
    for (const auto& match : matches)
        if (match.is_object() && match.value("Type", "") == level) return match.value("ID", "");
    return {};
}

bool ReplyUnlessAllowed(httplib::Response& res, Access access) {
    switch (access) {
        case Access::Allowed:
            return true;
        case Access::Forbidden:
            SendForbidden(res);
            return false;
        case Access::NotFound:
            SendNotFound(res);
            return false;
        case Access::UpstreamFailed:
            SendUpstreamFailure(res);
            return false;
    }
    return false;
}

bool IsPlainId(const std::string& id) {
    // Dots alone ("." or "..", or nothing at all) are path steps, not names: placed in an Orthanc
    // path they would climb out of it.
    const bool dotsOnly = id.find_first_not_of('.') == std::string::npos;
    // A slash is refused, so an id stays one path segment: "1.2.840" passes, "a/b" does not.
    return !dotsOnly && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.' || c == '-';
    });
}

std::optional<std::string> FindAllowedStudyOrReply(GatewayState& state, const std::string& studyUid,
                                                   const std::string& organizationId,
                                                   httplib::Response& res) {
    bool failed = false;
    std::string studyId = LookupOrthancId(state, studyUid, "Study", failed);
    if (failed) {
        SendUpstreamFailure(res);
        return std::nullopt;
    }
    if (studyId.empty()) {
        SendNotFound(res);
        return std::nullopt;
    }
    if (!ReplyUnlessAllowed(res, CheckStudyResource(state, "/studies/" + studyId, organizationId)))
        return std::nullopt;
    return studyId;
}

}  // namespace velk::gateway
