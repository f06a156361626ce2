#pragma once

#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "imaging/core/Image.h"
#include "storage/StudyArchiveManifest.h"
#include "viewer/study/OrthancImageLoadResult.h"

namespace velk {

// A study's archived series read while the PACS is still asked which series and instances
// to load. Nothing of it counts until the load finds the archive holding exactly its request
// and every digest matching; its decode only ran beside the digests.
struct ArchivedSeriesPreload {
    std::optional<StudyArchiveContents> contents;
    bool digestsMatch = false;
    img::ImagePtr image;
    std::size_t seriesImages = 1;      // see LoadedDicomSeries
    std::exception_ptr decodeFailure;  // what loading the files threw, for the load to rethrow
};

// Reads the archive's manifest in archiveDirectory for archiveUid and, when its files are all
// there, computes their digests while the series reader loads them (logged under label).
// Without an archive, or once cancel is set, it returns without reading. Never throws.
ArchivedSeriesPreload PreloadArchivedSeries(const std::filesystem::path& archiveDirectory,
                                            const std::string& archiveUid, const std::string& label,
                                            const LoadCancelFlag& cancel);

}  // namespace velk
