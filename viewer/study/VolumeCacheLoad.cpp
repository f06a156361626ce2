#include "viewer/study/VolumeCacheLoad.h"

#include "core/CorrelationId.h"
#include "core/Logger.h"
#include "storage/ReaderOptions.h"
#include "storage/VolumeCacheReader.h"
#include "storage/VolumeCacheStudyDirectory.h"
#include "viewer/MitkImageAdapter.h"

#include <QFile>

#include <exception>
#include <filesystem>
#include <utility>
#include <variant>

namespace velk {

namespace {

constexpr std::uint64_t kMaxDecodedBytes = 2147483648ull;

std::filesystem::path FileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

VolumeCacheLoad ReadAndConvert(const QString& cacheRoot, const QString& storageScope,
                               const QString& studyInstanceUID, const QString& schemaPath) {
    const std::string uid = studyInstanceUID.toStdString();
    const VolumeCacheReader reader(FileSystemPath(schemaPath),
                                   {kMaxDecodedBytes, Sha256Policy::VerifyWhenPresent});
    CacheLoadResult result = reader.Load(
        VolumeCacheStudyDirectory(FileSystemPath(cacheRoot), storageScope.toStdString(), uid), uid);
    VolumeCacheLoad load;
    load.outcome = EvaluateCacheLoad(result, "");
    if (auto* volume = std::get_if<VELKVolumeData>(&result)) {
        load.studyInstanceUID = volume->studyInstanceUID;
        load.dimensions = volume->dimensions;
        load.correlationId = NewLoadCorrelationId();
        const ScopedCorrelationId correlation(load.correlationId);
        load.image = ToMitkImage(std::move(*volume));
        // The display reads the value range on the GUI thread (level window, 3D transfer
        // function); its pass over every voxel runs here instead.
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
