#pragma once

#include "imaging/core/Image.h"
#include "storage/CacheLoadOutcome.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

namespace velk {

// What one volume-cache load brings back to the window: the policy's decision, and with
// Loaded the volume already made into an image (null when the conversion failed), with the
// identity and size the volume declared.
struct VolumeCacheLoad {
    CacheLoadOutcome outcome;
    img::ImagePtr image;
    std::string studyInstanceUID;
    std::array<std::int32_t, 3> dimensions{};
    // The load correlation id the conversion logged under; the display goes on with it.
    std::string correlationId;
};

// The cache root's study directory (cache root / storage scope / StudyInstanceUID) read with
// the manifest schema at schemaPath, judged by the cache-load policy (logged with an empty
// component) and, when it loaded, converted into an image under a fresh load correlation id,
// the image taking over the decoded voxels. For a pool thread: it reads nothing of the
// window, ignores any cancel (a stale result is dropped by its ticket) and never throws.
VolumeCacheLoad LoadStudyFromVolumeCache(const QString& cacheRoot, const QString& storageScope,
                                         const QString& studyInstanceUID,
                                         const QString& schemaPath);

}  // namespace velk
