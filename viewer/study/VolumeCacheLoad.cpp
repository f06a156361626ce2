#include "viewer/study/VolumeCacheLoad.h"

#include "core/CorrelationId.h"
#include "core/Logger.h"
#include "imaging/core/ScalarRange.h"
#include "storage/ReaderOptions.h"
#include "storage/VolumeCacheReader.h"
#include "storage/VolumeCacheStudyDirectory.h"
#include "viewer/study/MitkImageAdapter.h"

#include <QFile>

#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace velk {

namespace {

constexpr std::uint64_t kMaxDecodedBytes = 2147483648ull;

std::filesystem::path FileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The volume's value range, gathered on the reader's threads while each run of voxels it
// inflates is still in the cache, instead of in a pass of its own over the whole volume after.
class InflatedRangeGathering {
public:
    void add(const std::string& dtype, const std::byte* voxels, std::size_t bytes) {
        std::call_once(typeOnce_, [this, &dtype] {
            try {
                gatherer_.emplace(PixelTypeForDtype(dtype));
            } catch (const std::invalid_argument&) {
                // A dtype the adapter refuses: there is no image to give a range to.
            }
        });
        if (gatherer_) gatherer_->add(voxels, bytes);
    }
    // The range, when every voxel of the volume went through add().
    std::optional<std::pair<double, double>> rangeOf(const VELKVolumeData& volume) const {
        if (!gatherer_ || gatherer_->coveredBytes() != volume.voxels.size()) return std::nullopt;
        return gatherer_->range();
    }

private:
    std::once_flag typeOnce_;
    std::optional<img::ScalarRangeGatherer> gatherer_;
};

VolumeCacheLoad ReadAndConvert(const QString& cacheRoot, const QString& storageScope,
                               const QString& studyInstanceUID, const QString& schemaPath) {
    const std::string uid = studyInstanceUID.toStdString();
    InflatedRangeGathering range;
    const VolumeCacheReader reader(
        FileSystemPath(schemaPath),
        {kMaxDecodedBytes, Sha256Policy::VerifyWhenPresent,
         [&range](const std::string& dtype, const std::byte* voxels, std::size_t bytes) {
             range.add(dtype, voxels, bytes);
         }});
    CacheLoadResult result = reader.Load(
        VolumeCacheStudyDirectory(FileSystemPath(cacheRoot), storageScope.toStdString(), uid), uid);
    VolumeCacheLoad load;
    load.outcome = EvaluateCacheLoad(result, "");
    if (auto* volume = std::get_if<VELKVolumeData>(&result)) {
        load.studyInstanceUID = volume->studyInstanceUID;
        load.dimensions = volume->dimensions;
        load.correlationId = NewLoadCorrelationId();
        const ScopedCorrelationId correlation(load.correlationId);
        const std::optional<std::pair<double, double>> known = range.rangeOf(*volume);
        load.image = ToMitkImage(std::move(*volume), known);
        // The display reads the value range on the GUI thread (level window, 3D transfer
        // function): when it was not gathered, its pass over every voxel runs here instead.
        if (load.image) load.image->scalarRange();
    }
    return load;
}

}  // namespace

VolumeCacheLoad LoadStudyFromVolumeCache(const QString& cacheRoot, const QString& storageScope,
                                         const QString& studyInstanceUID,
                                         const QString& schemaPath) {
    try {
        return ReadAndConvert(cacheRoot, storageScope, studyInstanceUID, schemaPath);
    } catch (const std::exception& error) {
        // Out of memory, or a volume the adapter refuses: the study cannot be shown from here.
        LogFields fields;
        AddLogField(fields, "reason", error.what());
        Logger::Instance().Error("MainWindow", "Volume-cache load task failed", std::move(fields));
        VolumeCacheLoad failed;
        failed.outcome = {CacheLoadAction::Abort,
                          std::string("Cannot load study: ") + error.what()};
        return failed;
    }
}

}  // namespace velk
