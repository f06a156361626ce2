/*
 * Registers the viewer's read routes under a prefix and answers them from Orthanc. A handler first
 * authenticates the caller, then tests the ids, then checks which organization the study belongs
 * to, and only after that reads the resource. JSON objects are fetched whole, while instance files
 * and DICOMweb series pass through an UpstreamStream. If the route's fault asks for it, a series
 * is instead rebuilt from its instances by ReframedSeries.
 */
#include "tools/gateway/ViewerProxyRoutes.h"

#include "tools/gateway/ApiReply.h"
#include "tools/gateway/DicomWebReframe.h"
#include "tools/gateway/SecureRandom.h"
#include "tools/gateway/StudyAccess.h"
#include "tools/gateway/UpstreamStream.h"

namespace velk::gateway {

namespace {

using nlohmann::json;

// The asterisk asks for instances in the transfer syntax they are stored in; without it the server
// may convert them to DICOMweb's default.
constexpr const char* kDicomWebAccept =
    "multipart/related; type=\"application/dicom\"; transfer-syntax=*";

// The caller's grant when the id is plain and the study it belongs to is the caller's.
std::optional<Grant> Admit(const Authenticator& authenticate, RouteCall& call,
                           const httplib::Request& req, httplib::Response& res,
                           const std::string& id, const std::string& studyPath) {
    auto grant = authenticate(call.state, req, res);
    if (!grant) return std::nullopt;
    // The caller has already built studyPath from this id, but nothing is sent to Orthanc until
    // the id has passed.
    if (!IsPlainId(id)) {
        SendNotFound(res);
        return std::nullopt;
    }
    if (!ReplyUnlessAllowed(res, CheckStudyResource(call.state, studyPath, grant->organizationId)))
        return std::nullopt;
    return grant;
}

// A status other than 200 or 404 becomes an upstream failure, so Orthanc's own error text does not
// reach the client.
void SendOrthancJson(httplib::Response& res, const OrthancReply& reply) {
    if (reply.status == 404) {
        SendNotFound(res);
    } else if (reply.status != 200) {
        SendUpstreamFailure(res);
    } else {
        res.status = 200;
        res.set_content(reply.body, kJsonContentType);
    }
}

// Answers with Orthanc's reply to `path`, streamed; Content-Type and Content-Length pass through.
void Stream(httplib::Response& res, RouteCall& call, const std::string& path,
            httplib::Headers headers) {
    auto upstream = UpstreamStream::Open(call.state.orthanc.BaseUrl(), path, std::move(headers));
    if (upstream->Status() == 404) {
        SendNotFound(res);
        return;
    }
    // Also catches status 0, which means that Orthanc could not be reached.
    if (upstream->Status() != 200) {
        SendUpstreamFailure(res);
        return;
    }
    res.status = 200;
    // The lambda's copy of the shared pointer keeps the stream and its thread alive after this
    // function returns. When the last copy goes, the destructor cancels the transfer.
    InstallBody(
        res, upstream->Header("Content-Type"), upstream->ContentLength(),
        [upstream](std::string& chunk) { return upstream->Next(chunk); }, call.fault);
}

// Count is called only while such a fault is set. The comparison is for equality, so with
// failNthInstance 3 the request fails when the count is 3 and goes through when it is 4.
bool FailsThisInstance(RouteCall& call, const std::string& route) {
    if (!call.fault || call.fault->failNthInstance <= 0) return false;
    return call.state.faults.Count(route) == call.fault->failNthInstance;
}

// The series' instances in Orthanc's order, when the series belongs to the study.
std::optional<std::vector<std::string>> SeriesInstances(GatewayState& state,
                                                        const std::string& studyId,
                                                        const std::string& seriesUid) {
    bool failed = false;
    const std::string seriesId = LookupOrthancId(state, seriesUid, "Series", failed);
    if (seriesId.empty()) return std::nullopt;
    const json series = state.orthanc.Get("/series/" + seriesId).Json();
    // The caller was admitted for the study alone, so a series UID from some other study has to be
    // turned away here.
    if (!series.is_object() || series.value("ParentStudy", "") != studyId) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& id : series.value("Instances", json::array()))
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

// GET prefix + collection + "/{id}": Orthanc's object, once `studySuffix` under it names one of
// the caller's studies.
void RegisterJsonRead(Router& router, const std::string& prefix, const std::string& collection,
                      const std::string& route, const std::string& studySuffix,
                      const Authenticator& authenticate) {
    // With the collection "series" and the suffix "/study", a request for series abc is admitted
    // through /series/abc/study and then answered from /series/abc. The strings are captured by
    // copy because the handler outlives this call.
    router.Get(prefix + collection + "/([^/]+)", route,
               [authenticate, collection, studySuffix](const httplib::Request& req,
                                                       httplib::Response& res, RouteCall& call) {
                   const std::string path = "/" + collection + "/" + req.matches[1].str();
                   if (!Admit(authenticate, call, req, res, req.matches[1], path + studySuffix))
                       return;
                   SendOrthancJson(res, call.state.orthanc.Get(path));
               });
}

}  // namespace

void RegisterViewerProxyRoutes(Router& router, const std::string& prefix,
                               Authenticator authenticate) {
    // A study is its own study, so its suffix is empty; a series has to be asked for its parent.
    RegisterJsonRead(router, prefix, "studies", "proxyStudy", "", authenticate);
    RegisterJsonRead(router, prefix, "series", "proxySeries", "/study", authenticate);
    router.Get(
        prefix + "instances/([^/]+)/file", "proxyInstanceFile",
        [authenticate](const httplib::Request& req, httplib::Response& res, RouteCall& call) {
            const std::string id = req.matches[1];
            if (!Admit(authenticate, call, req, res, id, "/instances/" + id + "/study")) return;
            // Comes after Admit, so refused requests do not count towards the instance that is to
            // fail.
            if (FailsThisInstance(call, "proxyInstanceFile")) {
                // A fault that gives no status of its own, that is 0, answers 500.
                SendError(res, call.fault->status ? call.fault->status : 500,
                          "Injected instance failure", "INJECTED_FAULT");
                return;
            }
            Stream(res, call, "/instances/" + id + "/file", {});
        });
    router.Get(
        prefix + "dicom-web/studies/([^/]+)/series/([^/]+)", "proxyDicomWeb",
        [authenticate](const httplib::Request& req, httplib::Response& res, RouteCall& call) {
            const std::string studyUid = req.matches[1];
            const std::string seriesUid = req.matches[2];
            auto grant = authenticate(call.state, req, res);
            if (!grant) return;
            // Both UIDs become part of an Orthanc path below, so both are tested before the first
            // lookup.
            if (!IsPlainId(studyUid) || !IsPlainId(seriesUid)) {
                SendNotFound(res);
                return;
            }
            const auto found =
                FindAllowedStudyOrReply(call.state, studyUid, grant->organizationId, res);
            if (!found) return;
            const std::string& studyId = *found;
            // Orthanc's own multipart reply cannot be altered part by part while it passes
            // through, so these two faults need the body built here. When this is true call.fault
            // is set, which the dereferences further down rely on.
            const bool reframe =
                call.fault && (!call.fault->multipart.empty() || call.fault->failNthInstance > 0);
            if (!reframe) {
                Stream(res, call, "/dicom-web/studies/" + studyUid + "/series/" + seriesUid,
                       {{"Accept", kDicomWebAccept}});
                return;
            }
            auto ids = SeriesInstances(call.state, studyId, seriesUid);
            if (!ids) {
                SendNotFound(res);
                return;
            }
            // "velk-" and 24 hex characters make 29, within the 70 that MIME allows for a
            // boundary. A fresh random value makes it very unlikely that the boundary occurs
            // inside the image data.
            const std::string boundary = "velk-" + RandomHex(12);
            res.status = 200;
            // No length is passed, unlike in Stream, where Orthanc's Content-Length can be handed
            // on.
            InstallBody(res,
                        ReframedContentType(boundary, call.fault->multipart == "quotedBoundary"),
                        std::nullopt,
                        ReframedSeries(call.state.orthanc.BaseUrl(), std::move(*ids), boundary,
                                       *call.fault),
                        call.fault);
        });
}

}  // namespace velk::gateway
