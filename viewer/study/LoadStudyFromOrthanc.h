#pragma once

#include <QFuture>
#include <QString>

#include <memory>

#include "api/OrthancSeriesSummary.h"
#include "viewer/study/ArchivedSeriesPreload.h"
#include "viewer/study/OrthancImageLoadResult.h"
#include "viewer/study/ViewerCacheChoice.h"

namespace velk {

class VelkApiClient;

// The PACS road's background task for one chosen series: lists its instances, reopens a
// complete archived copy of exactly those, or downloads them into a new archive transaction
// (DICOMweb stream for series of 9 or more instances with both UIDs known, falling back to
// 10 parallel downloads), loads them with the series reader and only then commits. The
// archive sits in the scoped viewer cache of `cache` while its retention is on, else in the
// session folder.
// An empty StudyInstanceUID uses the PACS study id. A preload of PreloadStudyArchive stands
// for the archive's reading when it holds exactly the listed instances and verified; it is
// waited for once the instances are listed. Returns status Ok; every failure throws.
OrthancImageLoadResult LoadStudyFromOrthanc(
    const std::shared_ptr<VelkApiClient>& client, const QString& storageScope,
    const QString& sessionFolder, const ViewerCacheChoice& cache, const QString& studyOrthancId,
    const QString& studyInstanceUID, const OrthancSeriesSummary& series,
    const LoadCancelFlag& cancel, const LoadProgressCallback& progress,
    QFuture<ArchivedSeriesPreload> preload = {});

// The same task at its thread-pool boundary: every exception becomes an Incomplete,
// Inconsistent or Failed result with its text. Never throws.
OrthancImageLoadResult RunLoadStudyFromOrthanc(
    const std::shared_ptr<VelkApiClient>& client, const QString& storageScope,
    const QString& sessionFolder, const ViewerCacheChoice& cache, const QString& studyOrthancId,
    const QString& studyInstanceUID, const OrthancSeriesSummary& series,
    const LoadCancelFlag& cancel, const LoadProgressCallback& progress,
    QFuture<ArchivedSeriesPreload> preload = {});

// The study's archive, wherever the load would keep it, read ahead of the series choice (see
// PreloadArchivedSeries). For a pool thread beside the series listing; never throws.
ArchivedSeriesPreload PreloadStudyArchive(const QString& storageScope, const QString& sessionFolder,
                                          const ViewerCacheChoice& cache,
                                          const QString& studyOrthancId,
                                          const QString& studyInstanceUID,
                                          const LoadCancelFlag& cancel);

}  // namespace velk
