/*
 * Serves the study list and takes in the viewer's audit events, both only for a caller with a
 * cloud session. For the list, one Orthanc query fetches the studies and a second the series,
 * whose modalities and body parts are grouped by parent study and joined in memory. Rows are then
 * narrowed by organization, search text and page, in that order. Nothing is cached here, so a list
 * request reads Orthanc anew.
 */
#include "tools/gateway/StudyListRoutes.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/RequestAuth.h"
#include "tools/gateway/StudyAccess.h"
#include "tools/gateway/StudySearch.h"

namespace velk::gateway {

namespace {

using nlohmann::json;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A positive decimal query value, `fallback` when absent, nothing when malformed.
std::optional<long> QueryNumber(const httplib::Request& req, const char* key, long fallback) {
    if (!req.has_param(key)) return fallback;
    const std::string text = req.get_param_value(key);
    // Nine digits at most, so the largest value, 999999999, fits even a 32-bit long and stol
    // cannot throw. A sign, a space or a decimal point fails the digit test. Zero passes, so
    // callers check their own lower bound.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stol(text);
}

struct SeriesFacts {
    std::vector<std::string> modalities;
    std::string bodyPart;
};

// Fetches the series of all studies at once, which spares a query per study. Nothing comes back
// when Orthanc fails, as opposed to an empty map when it has no series.
std::optional<std::map<std::string, SeriesFacts>> SeriesFactsByStudy(GatewayState& state) {
    const OrthancReply reply =
        state.orthanc.Post("/tools/find", R"({"Level":"Series","Expand":true,"Query":{}})");
    const json series = reply.Json();
    // A body that is not JSON parses to a discarded value, which is no array, so it ends here too.
    if (reply.status != 200 || !series.is_array()) return std::nullopt;
    std::map<std::string, SeriesFacts> facts;
    for (const json& s : series) {
        if (!s.is_object()) continue;
        SeriesFacts& f = facts[s.value("ParentStudy", "")];
        const json tags = s.value("MainDicomTags", json::object());
        const std::string modality = tags.value("Modality", "");
        if (!modality.empty() &&
            std::find(f.modalities.begin(), f.modalities.end(), modality) == f.modalities.end())
            f.modalities.push_back(modality);
        // The first series that names a body part decides it for the whole study.
        if (f.bodyPart.empty()) f.bodyPart = tags.value("BodyPartExamined", "");
    }
    return facts;
}

json StudyRow(const json& study, const SeriesFacts& facts) {
    const json tags = study.value("MainDicomTags", json::object());
    const json patient = study.value("PatientMainDicomTags", json::object());
    std::string modalities;
    // Joined with a backslash, DICOM's separator for multiple values: CT and SR give "CT\SR",
    // while the single modality field shows just the first, CT.
    for (const auto& m : facts.modalities) modalities += (modalities.empty() ? "" : "\\") + m;
    const std::string modality = facts.modalities.empty() ? "" : facts.modalities.front();
    const std::string description = tags.value("StudyDescription", "");
    return {{"id", study.value("ID", "")},
            {"orthancId", study.value("ID", "")},
            {"studyInstanceUID", tags.value("StudyInstanceUID", "")},
            {"studyDate", tags.value("StudyDate", "")},
            {"source", "orthanc"},
            {"modality", modality},
            {"studyDescription", description},
            {"bodyPart", facts.bodyPart},
            {"patient", {{"fullName", patient.value("PatientName", "")}}},
            {"studyTags",
             {{"modality", modality},
              {"modalitiesInStudy", modalities},
              {"studyDescription", description},
              {"bodyPartExamined", facts.bodyPart}}}};
}

// Expects a row built by StudyRow, since at() throws on a missing member. The PatientID comes from
// the study because the row does not carry it. The values are positional and must keep the order
// of the fields in StudySearchFields.
StudySearchFields SearchFields(const json& row, const json& study) {
    const json& tags = row.at("studyTags");
    return {row.at("patient").value("fullName", ""),
            study.value("PatientMainDicomTags", json::object()).value("PatientID", ""),
            row.value("studyDate", ""),
            row.value("studyInstanceUID", ""),
            row.value("studyDescription", ""),
            row.value("bodyPart", ""),
            row.value("modality", ""),
            tags.value("modalitiesInStudy", "")};
}

void ListStudies(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    // RequireSession has already written the 401.
    if (!grant) return;
    const auto page = QueryNumber(req, "page", 1);
    const auto limit = QueryNumber(req, "limit", 50);
    if (!page || !limit || *page < 1) {
        SendBadRequest(res, "Malformed query");
        return;
    }
    // An odd limit is pulled into range instead of refused: 0 becomes 1 and 500 becomes 200.
    const long pageSize = std::clamp(*limit, 1L, 200L);
    const std::string needle = Lower(req.get_param_value("search"));

    const OrthancReply reply =
        call.state.orthanc.Post("/tools/find", R"({"Level":"Study","Expand":true,"Query":{}})");
    const json studies = reply.Json();
    const auto facts = SeriesFactsByStudy(call.state);
    if (reply.status != 200 || !studies.is_array() || !facts) {
        SendUpstreamFailure(res);
        return;
    }
    json rows = json::array();
    // Counts matching rows, not Orthanc's studies: page 3 with a limit of 20 passes over 40
    // matches. A page past the end yields an empty list with status 200.
    long skip = (*page - 1) * pageSize;
    for (const json& study : studies) {
        // Must come before the search and the skip count, so that other organizations' studies
        // neither appear nor shift the pages.
        if (!study.is_object() ||
            OrganizationOfStudy(call.state.config, study) != grant->organizationId)
            continue;
        const auto it = facts->find(study.value("ID", ""));
        json row = StudyRow(study, it == facts->end() ? SeriesFacts{} : it->second);
        if (!StudyMatchesSearch(SearchFields(row, study), needle)) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        rows.push_back(std::move(row));
        if (static_cast<long>(rows.size()) == pageSize) break;
    }
    SendJson(res, 200, {{"studies", rows}});
}

void ViewerAudit(const httplib::Request& req, httplib::Response& res, RouteCall& call) {
    const auto grant = RequireSession(call.state, req, res);
    if (!grant) return;
    const auto body = ParseObjectBody(req);
    // RequiredText is also empty for a non-text event, so the get below cannot throw. The two
    // optional members may be absent, but an explicit null is refused.
    if (!body || RequiredText(*body, "event").empty() ||
        (body->contains("targetId") && !body->at("targetId").is_string()) ||
        (body->contains("details") && !body->at("details").is_object())) {
        SendBadRequest(res, "Malformed request body");
        return;
    }
    json fields = {{"source", "viewer"}};
    if (body->contains("targetId")) fields["targetId"] = body->at("targetId");
    if (body->contains("details")) fields["details"] = body->at("details");
    call.state.Audit(body->at("event").get<std::string>(), &*grant, fields);
    SendJson(res, 202, {{"recorded", true}});
}

}  // namespace

void RegisterStudyListRoutes(Router& router) {
    // The second argument is the fault name and has to match an entry of kFaultRoutes for a fault
    // to reach the route.
    router.Get("/apps/pacs/api/studies", "studies", ListStudies);
    router.Post("/apps/pacs/api/viewer-audit", "viewerAudit", ViewerAudit);
}

}  // namespace velk::gateway
