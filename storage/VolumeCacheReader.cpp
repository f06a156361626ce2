/*
 * Loads one study from its cache directory by running fixed stages in order: probe for the
 * manifest, parse it against the schema, check its version, validate the chunks, then assemble the
 * voxels. Each stage needs what the one before it produced, and the integrity report carries the
 * layout sizes on to assembly. The first stage that fails logs its reason and ends the load with a
 * coded error, so a caller branches on the result and needs no exception handling for these
 * stages.
 */
#include "storage/VolumeCacheReader.h"

#include <exception>
#include <system_error>
#include <utility>

#include "core/CorrelationId.h"
#include "core/Logger.h"
#include "storage/IntegrityChecker.h"
#include "storage/ManifestParser.h"
#include "storage/VELKError.h"
#include "storage/VoxelAssembler.h"

namespace velk {

namespace {

constexpr const char* kComponent = "VolumeCacheReader";

// A chunkIndex of -1 means that the failure belongs to no single chunk.
LoadError ErrorResult(std::uint32_t code, std::string message, std::int32_t chunkIndex) {
    return LoadError{code, std::move(message), chunkIndex};
}

}  // namespace

VolumeCacheReader::VolumeCacheReader(std::filesystem::path schemaPath, ReaderOptions options)
    : schemaPath_(std::move(schemaPath)), options_(std::move(options)) {}

CacheLoadResult VolumeCacheReader::Load(const std::filesystem::path& studyDir,
                                        std::string_view requestedStudyInstanceUID) const {
    // Held in a named local so that the id stays in force until Load returns by whichever path; an
    // unnamed temporary would end on this line.
    ScopedCorrelationId loadId(NewLoadCorrelationId());
    Logger& log = Logger::Instance();
    {
        LogFields fields;
        AddLogField(fields, "cacheDir", studyDir.string());
        log.Info(kComponent, "Load started", std::move(fields));
    }

    const std::filesystem::path manifestPath = studyDir / "manifest.json";
    // A probe that cannot tell whether the path exists (access refused, I/O error) is a load
    // failure, not an exception that would escape the worker task.
    std::error_code ec;
    // exists() returns false on an error, so a failed probe of the directory skips the second
    // call, which would otherwise overwrite ec. A path that is simply absent leaves ec clear and
    // falls through to the missing-manifest result.
    const bool present =
        std::filesystem::exists(studyDir, ec) && std::filesystem::exists(manifestPath, ec);
    if (ec) {
        std::string message =
            "Cannot probe cache manifest: " + manifestPath.string() + " (" + ec.message() + ")";
        LogFields fields;
        AddLogField(fields, "error", message);
        log.Error(kComponent, "Cache manifest probe failed", std::move(fields));
        return ErrorResult(LoadErrorCode::ManifestUnavailable, std::move(message), -1);
    }
    if (!present) {
        LogFields fields;
        AddLogField(fields, "manifestPath", manifestPath.string());
        log.Info(kComponent, "Cache manifest missing", std::move(fields));
        return ErrorResult(LoadErrorCode::ManifestUnavailable,
                           "Cache manifest not present: " + manifestPath.string(), -1);
    }

    VolumeManifest manifest;
    try {
        manifest = ManifestParser::Parse(manifestPath, schemaPath_);
    } catch (const VELKError& e) {
        LogFields fields;
        AddLogField(fields, "error", e.what());
        log.Error(kComponent, "Manifest parse failed", std::move(fields));
        return ErrorResult(LoadErrorCode::ManifestUnavailable, e.what(), -1);
    } catch (const std::exception& e) {
        LogFields fields;
        AddLogField(fields, "error", e.what());
        log.Error(kComponent, "Manifest parse unexpected error", std::move(fields));
        return ErrorResult(LoadErrorCode::ManifestUnavailable, e.what(), -1);
    }

    if (!IsSupportedManifestVersion(manifest.version)) {
        std::string message = "Unsupported manifest version: " + manifest.version;
        log.Warn(kComponent, message);
        return ErrorResult(LoadErrorCode::UnsupportedVersion, std::move(message), -1);
    }

    IntegrityReport report;
    try {
        report =
            IntegrityChecker::Validate(manifest, studyDir, options_, requestedStudyInstanceUID);
    } catch (const std::exception& e) {
        // An exception becomes a failed report, so thrown and reported failures leave through the
        // one exit below.
        report = IntegrityChecker::Fail(LoadErrorCode::ChunkCorrupt, e.what(), -1);
    }
    if (!report.ok) {
        LogFields fields;
        AddLogField(fields, "detail", report.message);
        log.Warn(kComponent, "Integrity check failed", std::move(fields));
        return ErrorResult(report.code, std::move(report.message), report.chunkIndex);
    }

    VELKVolumeData volume;
    try {
        // The observer may already have been told of voxels when assembly fails, so whoever set it
        // must be ready to drop them when Load returns an error.
        volume = VoxelAssembler::Assemble(manifest, studyDir, report, options_.onVoxelsInflated);
    } catch (const VELKError& e) {
        LogFields fields;
        AddLogField(fields, "error", e.what());
        AddLogField(fields, "chunkIndex", e.chunkIndex);
        log.Error(kComponent, "Volume assembly failed", std::move(fields));
        return ErrorResult(e.code, e.what(), e.chunkIndex);
    } catch (const std::exception& e) {
        LogFields fields;
        AddLogField(fields, "error", e.what());
        log.Error(kComponent, "Volume assembly unexpected error", std::move(fields));
        return ErrorResult(LoadErrorCode::ChunkCorrupt, e.what(), -1);
    }

    // The fields are filled before the volume is moved out below, since the move empties its voxel
    // buffer and the size would read 0.
    LogFields fields;
    AddLogField(fields, "studyInstanceUID", volume.studyInstanceUID);
    AddLogField(fields, "dtype", volume.dtype);
    AddLogField(fields, "bufferBytes", std::to_string(volume.voxels.size()));
    log.Info(kComponent, "Load succeeded", std::move(fields));
    return CacheLoadResult(std::in_place_index<0>, std::move(volume));
}

}  // namespace velk
