/*
 * Turns the result of a cache load into one of three actions, with a text for the user and a
 * single log entry. A loaded volume is reported with its dimensions and size. An error is first
 * classified by its code: critical ones abort, and the other severities fall back to DICOM with a
 * text chosen by code.
 */
#include "storage/CacheLoadOutcome.h"

#include <utility>

#include "core/Logger.h"
#include "storage/LoadError.h"

namespace velk {

namespace {

// Matched against the start of the error message, so it must stay in step with the wording of
// whoever raises the error; otherwise an absent manifest is reported as an invalid one.
constexpr std::string_view kManifestAbsentPrefix = "Cache manifest not present:";

std::string FallbackText(const ClassifiedLoadError& error) {
    switch (error.code) {
        case LoadErrorCode::UnsupportedVersion:
            return "Cache version unsupported \u2014 falling back to DICOM. Update the desktop "
                   "workstation to open cached studies.";
        case LoadErrorCode::IntegrityFailed:
            return "Cache integrity check failed \u2014 falling back to DICOM.";
        case LoadErrorCode::ChunkMissing:
            return "Cache chunk missing \u2014 falling back to DICOM.";
        case LoadErrorCode::SizeMismatch:
            return "Cache chunk size mismatch \u2014 falling back to DICOM.";
        case LoadErrorCode::ChunkCorrupt:
            return "Cache chunk corrupt (decompression failed) \u2014 falling back to DICOM.";
        case LoadErrorCode::ManifestUnavailable:
            // One code covers two situations, and the message alone separates a study that was not
            // cached from a manifest that is present but unusable.
            return error.message.starts_with(kManifestAbsentPrefix)
                       ? "Study is not available in the local cache \u2014 falling back to DICOM."
                       : "Cache manifest invalid \u2014 falling back to DICOM.";
        // Codes without a text of their own show the raw message: "timeout" becomes "Cache load
        // failed (timeout)" followed by the fallback notice.
        default:
            return "Cache load failed (" + error.message + ") \u2014 falling back to DICOM.";
    }
}

}  // namespace

const char* LoadErrorSeverityName(LoadErrorSeverity severity) {
    switch (severity) {
        case LoadErrorSeverity::Transient:
            return "transient";
        case LoadErrorSeverity::Degraded:
            return "degraded";
        case LoadErrorSeverity::Critical:
            return "critical";
    }
    // Reached when the value is none of the enumerators, for example after a cast from an integer.
    return "unknown";
}

// Unlisted codes stay Degraded, so an unfamiliar error leads to the DICOM fallback and not to an
// abort. The message and chunk index pass through unchanged.
ClassifiedLoadError ClassifyLoadError(std::uint32_t code, std::string message,
                                      std::int32_t chunkIndex) {
    LoadErrorSeverity severity = LoadErrorSeverity::Degraded;
    // 2, 3 and 5 have no name: no loader raises them, yet they still classify as transient.
    if (code == 2 || code == 3 || code == 5) severity = LoadErrorSeverity::Transient;
    if (code == LoadErrorCode::LayoutInvalid) severity = LoadErrorSeverity::Critical;
    return {severity, code, std::move(message), chunkIndex};
}

CacheLoadOutcome EvaluateCacheLoad(const CacheLoadResult& result, std::string_view component) {
    Logger& log = Logger::Instance();
    if (const auto* volume = std::get_if<VELKVolumeData>(&result)) {
        const auto& d = volume->dimensions;
        LogFields fields;
        AddLogField(fields, "study", volume->studyInstanceUID);
        AddLogField(fields, "dims",
                    std::to_string(d[0]) + "x" + std::to_string(d[1]) + "x" + std::to_string(d[2]));
        AddLogField(fields, "dtype", volume->dtype);
        AddLogField(fields, "bufBytes", std::to_string(volume->voxels.size()));
        log.Info(component, "Cache load succeeded", std::move(fields));
        return {CacheLoadAction::Loaded, "Cache loaded successfully"};
    }
    // The variant has two alternatives and the volume was ruled out above, so this is the error.
    const LoadError& error = std::get<LoadError>(result);
    const ClassifiedLoadError classified =
        ClassifyLoadError(error.code, error.message, error.chunkIndex);
    LogFields fields;
    AddLogField(fields, "errorCode", std::to_string(classified.code));
    AddLogField(fields, "message", classified.message);
    AddLogField(fields, "severity", LoadErrorSeverityName(classified.severity));
    // Critical errors return before FallbackText is consulted, so the user is not promised a
    // fallback that will not happen.
    if (classified.severity == LoadErrorSeverity::Critical) {
        log.Error(component, "Critical load failure \u2014 aborting", std::move(fields));
        return {CacheLoadAction::Abort, "Cannot load study: " + classified.message};
    }
    // The same text goes to the log as the reason and to the caller as the message, so it is
    // logged before being moved into the result.
    std::string text = FallbackText(classified);
    AddLogField(fields, "reason", text);
    log.Warn(component, "Cache load degraded \u2014 falling back to DICOM", std::move(fields));
    return {CacheLoadAction::FallBackToDicom, std::move(text)};
}

}  // namespace velk
