// Orthanc study and series metadata through the current viewer proxy.
#include <QJsonArray>
#include <QJsonValue>

#include "api/ApiJson.h"
#include "api/PercentEncodePathSegment.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// Turns Orthanc's JSON for studies and series into summaries and id lists. The requests go through
// ProxyGet, so an id passed in must belong to the store that the current route points at, node or
// cloud. FetchStudySeries reads the study for its series ids and then fetches the series one after
// another, while ListSeriesInstances needs a single request. Missing or non-string tags become
// empty strings.
std::string Tag(const QJsonObject& tags, const char* key) {
    return tags.value(QLatin1String(key)).toString().toStdString();
}

}  // namespace

// A study with three series costs four requests, each with its own timeout. If one fails, the
// exception drops the summaries gathered so far, which lets ListStudySeries start over on the
// cloud.
std::vector<OrthancSeriesSummary> VelkApiClient::FetchStudySeries(const QString& studyOrthancId) {
    const QJsonArray seriesIds =
        ParseJsonObject(
            ProxyGet("studies/" + PercentEncodePathSegment(studyOrthancId.toStdString()),
                     config_.requestTimeoutMs, config_.maxJsonResponseBytes),
            "Velk study metadata")
            .value(QLatin1String("Series"))
            .toArray();
    std::vector<OrthancSeriesSummary> result;
    result.reserve(static_cast<std::size_t>(seriesIds.size()));
    for (const QJsonValue& value : seriesIds) {
        const std::string seriesId = value.toString().toStdString();
        if (seriesId.empty()) continue;
        const QJsonObject series =
            ParseJsonObject(ProxyGet("series/" + PercentEncodePathSegment(seriesId),
                                     config_.requestTimeoutMs, config_.maxJsonResponseBytes),
                            "Velk series metadata");
        // Without this object the tags are empty, but the series is still listed under its id.
        const QJsonObject tags = series.value(QLatin1String("MainDicomTags")).toObject();
        OrthancSeriesSummary summary;
        summary.orthancId = seriesId;
        summary.seriesInstanceUID = Tag(tags, "SeriesInstanceUID");
        summary.modality = Tag(tags, "Modality");
        summary.seriesDescription = Tag(tags, "SeriesDescription");
        summary.seriesNumber = Tag(tags, "SeriesNumber");
        summary.protocolName = Tag(tags, "ProtocolName");
        // Taken from the length of the id array, so a series without that array counts as 0.
        summary.instanceCount =
            static_cast<std::int32_t>(series.value(QLatin1String("Instances")).toArray().size());
        result.push_back(std::move(summary));
    }
    return result;
}

// Keeps the order of the reply and skips empty or non-string ids. An object without an Instances
// array gives an empty list, not an error.
std::vector<std::string> VelkApiClient::ListSeriesInstances(const std::string& seriesOrthancId) {
    const QJsonArray instances =
        ParseJsonObject(ProxyGet("series/" + PercentEncodePathSegment(seriesOrthancId),
                                 config_.requestTimeoutMs, config_.maxJsonResponseBytes),
                        "Velk series instance list")
            .value(QLatin1String("Instances"))
            .toArray();
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(instances.size()));
    for (const QJsonValue& value : instances) {
        if (!value.toString().isEmpty()) ids.push_back(value.toString().toStdString());
    }
    return ids;
}

}  // namespace velk
