/*
 * Opens one Orthanc series, from a local archive if one holds exactly the requested instances,
 * otherwise by download. A LoadPlan fixes the archive's place first, and the server's instance
 * list becomes the request that archives are compared with. The order is a matching preload, then
 * an archive on disk, then a transaction that stages the files, decodes them and commits. Commit
 * comes after a successful decode, so a series that cannot be shown is not archived.
 * RunLoadStudyFromOrthanc wraps the whole in a result with a status, so that exceptions from the
 * load do not reach its caller.
 */
#include "viewer/study/LoadStudyFromOrthanc.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "api/VelkApiClient.h"
#include "core/Logger.h"
#include "storage/FindReusableStudyArchive.h"
#include "storage/StudyArchiveDirectoryName.h"
#include "storage/StudyArchiveManifest.h"
#include "storage/StudyArchiveSiblings.h"
#include "storage/StudyArchiveTransaction.h"
#include "storage/TouchViewerCacheStudy.h"
#include "storage/ViewerCachePolicy.h"
#include "viewer/study/DicomSeriesLoad.h"
#include "viewer/study/DownloadedInstanceStore.h"
#include "viewer/study/IncompleteDicomSeriesError.h"
#include "viewer/study/InconsistentDicomSeriesError.h"
#include "viewer/study/StreamProgressReport.h"
namespace velk {
namespace {

constexpr const char* kComponent = "MainWindow";
// How long, 30 seconds, StudyArchiveTransaction::Begin may wait for another writer's lock on the
// same archive.
constexpr std::int64_t kArchiveLockTimeoutMs = 30000;
constexpr std::uint64_t kParallelDownloads = 10;
// The smallest series that is streamed: 9 instances qualify, 8 go straight to the parallel
// download.
constexpr std::size_t kStreamMinimumInstances = 9;

// Where one load keeps its archive and what it reports, fixed when the task starts.
struct LoadPlan {
    // Both completion log lines measure from here, so their durations include listing the
    // instances and any wait for the lock.
    std::chrono::steady_clock::time_point start;
    std::string studyUid;    // the StudyInstanceUID argument as given (may be blank)
    std::string archiveUid;  // the StudyInstanceUID, or the PACS study id when it is blank
    // Zero or less means nothing is kept in the viewer cache, and the archive goes under the
    // session folder.
    int retentionDays = 1;
    std::filesystem::path cacheRoot;
    std::uint64_t maxBytes = 0;
    QString scope;
    QString studyDirectoryName;
    std::filesystem::path archiveDirectory;
    OrthancSeriesSummary series;
    LoadProgressCallback progress;

    bool RetentionOn() const { return retentionDays > 0; }
};

void Report(const LoadPlan& plan, const QString& text, int done, int total) {
    // The callback is optional. Steps with no countable progress pass -1 for both numbers.
    if (plan.progress) plan.progress(text, done, total);
}

std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

// The cache policy counts time in 100-ns units since 1970.
std::int64_t NowInCacheTime() {
    // Uses the system clock because the value is a point in time, not a duration. One second is
    // 1,000,000,000 ns and becomes 10,000,000 units.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() /
           100;
}

// Works out paths without creating any. The load and PreloadStudyArchive both call it, so equal
// arguments lead them to the same archive directory.
LoadPlan MakePlan(const QString& scope, const QString& sessionFolder,
                  const ViewerCacheChoice& cache, const QString& studyOrthancId,
                  const QString& studyInstanceUID, const OrthancSeriesSummary& series,
                  const LoadProgressCallback& progress) {
    LoadPlan plan;
    plan.start = std::chrono::steady_clock::now();
    plan.studyUid = studyInstanceUID.toStdString();
    // Trimming serves the blank test only; a UID that is not blank is used as given. For "  " the
    // archive is named after the Orthanc study id, while studyUid stays blank and later rules out
    // streaming.
    const QString uid = studyInstanceUID.trimmed().isEmpty() ? studyOrthancId : studyInstanceUID;
    plan.retentionDays = cache.retentionDays;
    plan.cacheRoot = cache.root.toStdString();
    plan.maxBytes = cache.quotaBytes;
    plan.scope = scope;
    plan.archiveUid = uid.toStdString();
    plan.studyDirectoryName = QString::fromStdString(StudyArchiveDirectoryName(plan.archiveUid));
    plan.series = series;
    plan.progress = progress;
    if (plan.RetentionOn()) {
        // The cache path includes the scope, the session path below does not:
        // root/scope/study/dicom against session/study/dicom.
        plan.archiveDirectory =
            plan.cacheRoot / scope.toStdString() / plan.studyDirectoryName.toStdString() / "dicom";
    } else {
        // Without retention there is nowhere else to stage files, so a blank session folder ends
        // the load before the server is asked for anything.
        if (sessionFolder.trimmed().isEmpty()) {
            throw std::runtime_error("Cannot create the session-only DICOM workspace.");
        }
        plan.archiveDirectory = std::filesystem::path(sessionFolder.toStdString()) /
                                plan.studyDirectoryName.toStdString() / "dicom";
    }
    return plan;
}

// The study is loaded by now: a cache that cannot be dated or trimmed is worth a warning,
// not a failed load.
void KeepViewerCache(const LoadPlan& plan, bool enforceQuota) {
    // A session-only archive lies outside the cache root, so there is nothing to date or trim.
    if (!plan.RetentionOn()) return;
    Logger& log = Logger::Instance();
    try {
        // The date is renewed before the quota pass, so the policy runs with this study already
        // marked as used. A reopen from the archive stops after this step, having downloaded
        // nothing.
        TouchViewerCacheStudy(plan.cacheRoot, plan.scope, plan.studyDirectoryName);
        if (!enforceQuota) return;
        const ViewerCachePolicy policy{static_cast<std::uint32_t>(plan.retentionDays),
                                       plan.maxBytes};
        const ViewerCachePolicyResult result =
            EnforceViewerCachePolicy(plan.cacheRoot, plan.scope, policy, NowInCacheTime());
        LogFields fields;
        AddLogField(fields, "remainingBytes", static_cast<std::int64_t>(result.remainingBytes));
        AddLogField(fields, "removedDirectories",
                    static_cast<std::int64_t>(result.removedDirectories));
        log.Info("Storage", "Viewer cache quota enforced after study download", fields);
    } catch (const std::exception& error) {
        LogFields fields;
        AddLogField(fields, "studyInstanceUID", plan.studyUid);
        AddLogField(fields, "reason", error.what());
        log.Warn("Storage", "Viewer cache upkeep failed after study load", fields);
    }
}

// The archive's series is loaded by loadSeries (or found loaded); count is its instance count.
OrthancImageLoadResult LoadArchivedDicomSeries(
    const LoadPlan& plan, std::size_t fileCount,
    const std::function<LoadedDicomSeries()>& loadSeries) {
    // Passed as both done and total, so a cached open shows as complete from the start.
    const int count = static_cast<int>(fileCount);
    Report(plan, QStringLiteral("Opening cached DICOM series"), count, count);
    Logger& log = Logger::Instance();
    LogFields opening;
    AddLogField(opening, "studyInstanceUID", plan.studyUid);
    AddLogField(opening, "archiveDir", plan.archiveDirectory.string());
    AddLogField(opening, "files", count);
    log.Info(kComponent, "Loading study from local DICOM archive", opening);

    // If this throws, the upkeep below is skipped, and an archive that failed to load does not get
    // a new date.
    LoadedDicomSeries loaded = loadSeries();
    KeepViewerCache(plan, false);

    LogFields done;
    AddLogField(done, "studyInstanceUID", plan.studyUid);
    AddLogField(done, "durationMs", MillisecondsSince(plan.start));
    log.Info(kComponent, "Local DICOM archive load completed", done);
    return {std::move(loaded.image), loaded.seriesImages, plan.series, OrthancLoadStatus::Ok, {}};
}

OrthancImageLoadResult LoadArchivedDicomSeries(const LoadPlan& plan,
                                               const std::vector<std::string>& files) {
    // Capturing by reference is sound here because the callee runs the function before it returns.
    return LoadArchivedDicomSeries(plan, files.size(), [&plan, &files] {
        return LoadDownloadedDicomSeries(files, plan.studyUid);
    });
}

// Whether an archive holds exactly the request's instances of its series.
bool HoldsRequest(const std::optional<StudyArchiveContents>& contents,
                  const StudyArchiveRequest& request) {
    // No contents counts as no match, and the test for that must stay ahead of the dereference.
    return contents && StudyArchiveHolds(*contents, request.seriesInstanceUID, request.instanceIds);
}

// The preload when it read this very archive: verified, and holding exactly the request. An
// archive on disk that does not hold the request is known at once, without waiting for the
// preload's decode; the future is let go either way, so that an unused volume is not kept.
std::optional<ArchivedSeriesPreload> MatchingPreload(QFuture<ArchivedSeriesPreload>& future,
                                                     const std::filesystem::path& archiveDirectory,
                                                     const StudyArchiveRequest& request) {
    QFuture<ArchivedSeriesPreload> held = std::exchange(future, {});
    try {
        // A request that does not pass validation means only that the preload is not used. The
        // load carries on with its own archive search.
        ValidateStudyArchiveRequest(request);
    } catch (...) {
        return std::nullopt;
    }
    if (!HoldsRequest(ReadStudyArchiveContents(archiveDirectory, request.studyInstanceUID),
                      request)) {
        return std::nullopt;
    }
    held.waitForFinished();
    // A future with no task behind it, or one that ended without a result, has nothing to take,
    // and takeResult needs a valid result.
    if (!held.isValid() || held.resultCount() == 0) return std::nullopt;
    // Moves the result out of the future, so the volume is not also held there.
    ArchivedSeriesPreload preload = held.takeResult();
    // The check above read the archive as it is now; this one tests what the preload itself read,
    // which may have been an earlier state of the same directory.
    if (!preload.digestsMatch || !HoldsRequest(preload.contents, request)) return std::nullopt;
    return preload;
}

// loadSeries's result, the transaction sealed beside it: both only read the staged files. A
// failed load wins over a failed seal, as when the seal came after it; either throws.
LoadedDicomSeries LoadSealingMeanwhile(StudyArchiveTransaction& transaction,
                                       const std::function<LoadedDicomSeries()>& loadSeries) {
    // Declared outside the try block so that it is still there to be waited on after the load. It
    // stays invalid if no thread could be started, hence the valid() tests.
    std::future<void> sealing;
    try {
        // The async policy forces a real thread; the default policy could put the seal off until
        // the wait and gain no time. The task refers to the caller's transaction, so it must end
        // before that is committed or destroyed.
        sealing = std::async(std::launch::async, [&transaction] { transaction.Seal(); });
    } catch (const std::system_error&) {
        // No thread to be had: the commit seals on its own.
    }
    LoadedDicomSeries loaded;
    try {
        loaded = loadSeries();
    } catch (...) {
        // wait, unlike get, does not rethrow a seal error, so the load's own exception goes on.
        // Leaving without waiting would let the caller unwind the transaction only once the
        // future's destructor had blocked; here the order is explicit.
        if (sealing.valid()) sealing.wait();
        throw;
    }
    // get both waits and rethrows a failed seal, so the caller does not reach Commit after one.
    if (sealing.valid()) sealing.get();
    return loaded;
}

bool Cancelled(const LoadCancelFlag& cancel) {
    // A null flag means the load cannot be cancelled.
    return cancel && cancel->load();
}

// The stream when the series is large and both UIDs are known, the parallel download
// otherwise or when the stream fails for any reason but a cancel.
void DownloadSeries(VelkApiClient& client, const LoadPlan& plan,
                    const std::vector<std::string>& ids, InstanceSinkContext& sink,
                    const LoadCancelFlag& cancel) {
    // Tests studyUid and not archiveUid, because the latter may be an Orthanc id, which DICOMweb
    // would not know as a study UID.
    const bool stream = ids.size() >= kStreamMinimumInstances &&
                        !QString::fromStdString(plan.studyUid).trimmed().isEmpty() &&
                        !plan.series.seriesInstanceUID.empty();
    if (stream) {
        Report(plan, QStringLiteral("Receiving CBCT series"), -1, -1);
        // Must outlive the transfer, since the progress lambda holds a reference to it.
        StreamProgressReport streamProgress(plan.progress);
        try {
            client.RetrieveSeriesDicomWeb(
                plan.studyUid, plan.series.seriesInstanceUID, ids,
                [&sink](const std::string& id, const std::uint8_t* data, std::uint64_t size,
                        std::uint64_t ordinal, std::uint64_t total) {
                    StoreDownloadedInstance(sink, id, data, size, ordinal, total);
                },
                [&streamProgress](std::int64_t received, std::int64_t expected) {
                    streamProgress(received, expected);
                },
                cancel);
            LogFields fields;
            AddLogField(fields, "seriesOrthancId", plan.series.orthancId);
            AddLogField(fields, "instances", static_cast<std::int64_t>(ids.size()));
            Logger::Instance().Info(kComponent, "Streaming DICOMweb transfer completed", fields);
            return;
        } catch (const std::exception& error) {
            // After a cancel the error goes on as it is; falling through would start the whole
            // download again by the other method.
            if (Cancelled(cancel)) throw;
            // Files already written stay in staging; the download overwrites them.
            sink.files.clear();
            LogFields fields;
            AddLogField(fields, "seriesOrthancId", plan.series.orthancId);
            AddLogField(fields, "reason", error.what());
            Logger::Instance().Warn(kComponent, "Streaming DICOMweb unavailable", fields);
        }
    }
    // Reached for series that do not qualify for streaming and after a failed stream. There is no
    // further fallback, so an error from here ends the load.
    client.DownloadInstances(
        ids,
        [&sink](const std::string& id, const std::vector<std::uint8_t>& bytes,
                std::uint64_t completed, std::uint64_t total) {
            StoreDownloadedInstance(sink, id, bytes.data(), bytes.size(), completed, total);
        },
        cancel, kParallelDownloads);
}

}  // namespace

OrthancImageLoadResult LoadStudyFromOrthanc(
    const std::shared_ptr<VelkApiClient>& client, const QString& storageScope,
    const QString& sessionFolder, const ViewerCacheChoice& cache, const QString& studyOrthancId,
    const QString& studyInstanceUID, const OrthancSeriesSummary& series,
    const LoadCancelFlag& cancel, const LoadProgressCallback& progress,
    QFuture<ArchivedSeriesPreload> preload) {
    if (!client) throw std::invalid_argument("Orthanc study load requires an API client");
    Logger& log = Logger::Instance();
    const LoadPlan plan = MakePlan(storageScope, sessionFolder, cache, studyOrthancId,
                                   studyInstanceUID, series, progress);

    LogFields selected;
    AddLogField(selected, "studyOrthancId", studyOrthancId.toStdString());
    AddLogField(selected, "seriesOrthancId", series.orthancId);
    AddLogField(selected, "seriesInstanceUID", series.seriesInstanceUID);
    AddLogField(selected, "modality", series.modality);
    AddLogField(selected, "instances", series.instanceCount);
    log.Info(kComponent, "Selected Orthanc series for DICOM fallback", selected);

    // Asked for even when an archive exists, because an archive is reused only if it holds exactly
    // these ids. A cached open therefore still needs the server to answer.
    const std::vector<std::string> ids = client->ListSeriesInstances(series.orthancId);
    if (ids.empty()) throw std::runtime_error("Orthanc study contains no downloadable instances.");
    // Ids become file names: refuse the whole list before anything is fetched or written.
    for (const std::string& id : ids) RequireSafeInstanceFileName(id);

    // When the series has no UID its Orthanc id stands in, as the study id does in archiveUid. The
    // same request serves the preload, both archive searches and the transaction, so they all
    // compare against one set of ids.
    const StudyArchiveRequest request{
        plan.archiveUid,
        series.seriesInstanceUID.empty() ? series.orthancId : series.seriesInstanceUID, ids};
    if (std::optional<ArchivedSeriesPreload> preloaded =
            MatchingPreload(preload, plan.archiveDirectory, request)) {
        // No transaction begins, so nothing else would clear what a killed download left.
        TidyAbandonedStudyArchiveSiblings(plan.archiveDirectory, plan.archiveUid);
        return LoadArchivedDicomSeries(plan, preloaded->contents->files.size(), [&preloaded] {
            // Rethrown inside the callback, so a preload that failed to decode ends the load with
            // its original exception type and is neither decoded again nor downloaded.
            if (preloaded->decodeFailure) std::rethrow_exception(preloaded->decodeFailure);
            return LoadedDicomSeries{std::move(preloaded->image), preloaded->seriesImages};
        });
    }
    // This first search is made before the transaction begins, so a complete archive opens without
    // waiting for its lock. An empty list means nothing reusable was found.
    if (auto archived = FindReusableStudyArchive(plan.archiveDirectory, request);
        !archived.empty()) {
        TidyAbandonedStudyArchiveSiblings(plan.archiveDirectory, plan.archiveUid);
        return LoadArchivedDicomSeries(plan, archived);
    }

    // Sent before the wait for the lock, so the user sees the download step during that wait.
    Report(plan, QStringLiteral("Downloading DICOM instances"), 0, static_cast<int>(ids.size()));
    StudyArchiveTransaction transaction =
        StudyArchiveTransaction::Begin(plan.archiveDirectory, request, kArchiveLockTimeoutMs);
    // Another writer may have completed the archive while this load waited for its lock.
    if (auto archived = FindReusableStudyArchive(plan.archiveDirectory, request);
        !archived.empty()) {
        // Leaves without a Commit. The transaction is a local variable, so it stays alive until
        // the archived series has been read.
        return LoadArchivedDicomSeries(plan, archived);
    }

    LogFields starting;
    AddLogField(starting, "studyOrthancId", studyOrthancId.toStdString());
    AddLogField(starting, "seriesOrthancId", series.orthancId);
    AddLogField(starting, "instanceCount", static_cast<std::int64_t>(ids.size()));
    AddLogField(starting, "concurrency", static_cast<std::int64_t>(kParallelDownloads));
    AddLogField(starting, "stagingDir", transaction.StagingDirectory().string());
    log.Info(kComponent, "Starting Orthanc DICOM download", starting);

    // The values follow the order of InstanceSinkContext's fields. The sink is declared after the
    // transaction and so destroyed before it, which keeps the reference in the last callback
    // valid.
    InstanceSinkContext sink{
        transaction.StagingDirectory(),
        {},
        progress,
        series,
        [&transaction](const std::string& id) { transaction.NoteInstanceStaged(id); }};
    sink.files.reserve(ids.size());
    DownloadSeries(*client, plan, ids, sink, cancel);
    // Catches a cancel during which the transfer returned normally, so a partial set of files is
    // not decoded or archived. The flag is not tested again after this, so a later cancel does not
    // stop the decode or the commit.
    if (Cancelled(cancel)) throw std::runtime_error("DICOM load cancelled");

    Report(plan, QStringLiteral("Building diagnostic volume"), -1, -1);
    // An incomplete series throws here, and the transaction's rollback leaves nothing behind.
    LoadedDicomSeries loaded = LoadSealingMeanwhile(
        transaction, [&] { return LoadDownloadedDicomSeries(sink.files, series.orthancId); });
    // By now the volume exists and the sealing thread, if there was one, has finished, so nothing
    // else is using the transaction.
    transaction.Commit();
    // Passes true because the download has just added files, which may have taken the cache over
    // its quota.
    KeepViewerCache(plan, true);

    LogFields archived;
    AddLogField(archived, "studyInstanceUID", plan.studyUid);
    AddLogField(archived, "archiveDir", plan.archiveDirectory.string());
    AddLogField(archived, "files", static_cast<std::int64_t>(sink.files.size()));
    AddLogField(archived, "durationMs", MillisecondsSince(plan.start));
    log.Info(kComponent, "Study archived for future local reopen", archived);
    return {std::move(loaded.image), loaded.seriesImages, series, OrthancLoadStatus::Ok, {}};
}

ArchivedSeriesPreload PreloadStudyArchive(const QString& storageScope, const QString& sessionFolder,
                                          const ViewerCacheChoice& cache,
                                          const QString& studyOrthancId,
                                          const QString& studyInstanceUID,
                                          const LoadCancelFlag& cancel) {
    try {
        // An empty series and no progress callback are enough here: the archive's path depends on
        // the study and the cache settings alone.
        const LoadPlan plan = MakePlan(storageScope, sessionFolder, cache, studyOrthancId,
                                       studyInstanceUID, OrthancSeriesSummary{}, {});
        return PreloadArchivedSeries(plan.archiveDirectory, plan.archiveUid, plan.studyUid, cancel);
    } catch (...) {
        // No place for an archive: the load itself reports why.
        return {};
    }
}

OrthancImageLoadResult RunLoadStudyFromOrthanc(
    const std::shared_ptr<VelkApiClient>& client, const QString& storageScope,
    const QString& sessionFolder, const ViewerCacheChoice& cache, const QString& studyOrthancId,
    const QString& studyInstanceUID, const OrthancSeriesSummary& series,
    const LoadCancelFlag& cancel, const LoadProgressCallback& progress,
    QFuture<ArchivedSeriesPreload> preload) {
    // The handlers run from the most derived type to the most general. With the incomplete handler
    // first, an inconsistent series would be caught by its base class and get the wrong status.
    try {
        return LoadStudyFromOrthanc(client, storageScope, sessionFolder, cache, studyOrthancId,
                                    studyInstanceUID, series, cancel, progress, std::move(preload));
    } catch (const InconsistentDicomSeriesError& error) {
        return {nullptr, 1, series, OrthancLoadStatus::Inconsistent, error.what()};
    } catch (const IncompleteDicomSeriesError& error) {
        return {nullptr, 1, series, OrthancLoadStatus::Incomplete, error.what()};
    } catch (const std::exception& error) {
        // A cancelled load also arrives here as a runtime_error and is returned as Failed, with
        // "DICOM load cancelled" as its message when the check after the transfer raised it.
        return {nullptr, 1, series, OrthancLoadStatus::Failed, error.what()};
    } catch (...) {
        return {nullptr, 1, series, OrthancLoadStatus::Failed,
                "Unknown non-standard exception while loading from Orthanc"};
    }
}

}  // namespace velk
