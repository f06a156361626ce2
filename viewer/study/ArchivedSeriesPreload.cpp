/*
 * Reads an archived series and checks its digests on a second thread while this one decodes the
 * files, then gathers both outcomes in one result. Failures of the decode are carried as data
 * instead of being thrown.
 */
#include "viewer/study/ArchivedSeriesPreload.h"

#include <future>
#include <system_error>
#include <utility>
#include <vector>

#include "viewer/study/DicomSeriesLoad.h"

namespace velk {

ArchivedSeriesPreload PreloadArchivedSeries(const std::filesystem::path& archiveDirectory,
                                            const std::string& archiveUid, const std::string& label,
                                            const LoadCancelFlag& cancel) {
    ArchivedSeriesPreload preload;
    // The flag is looked at once, before any reading; an empty flag counts as not cancelled.
    if (cancel && cancel->load()) return preload;
    preload.contents = ReadStudyArchiveContents(archiveDirectory, archiveUid);
    if (!preload.contents) return preload;
    const StudyArchiveContents& contents = *preload.contents;
    std::future<bool> digests;
    try {
        digests = std::async(std::launch::async,
                             [&contents] { return StudyArchiveDigestsMatch(contents); });
    } catch (const std::system_error&) {
        // No thread to be had: the digests come after the decode instead.
    }
    try {
        std::vector<std::string> paths;
        for (const auto& file : contents.files) paths.push_back(file.string());
        LoadedDicomSeries loaded = LoadDownloadedDicomSeries(paths, label);
        preload.image = std::move(loaded.image);
        preload.seriesImages = loaded.seriesImages;
    } catch (...) {
        preload.decodeFailure = std::current_exception();
    }
    // get() waits for the digest thread, which reads contents inside preload by reference, so it
    // must end before preload is returned. The future is invalid only when no thread could be
    // started.
    preload.digestsMatch = digests.valid() ? digests.get() : StudyArchiveDigestsMatch(contents);
    return preload;
}

}  // namespace velk
