/*
 * Checks what a load from the on-disk volume cache yields in three situations: an intact cache, no
 * cache and a damaged manifest. The fixture writes a synthetic CT volume into a temporary root,
 * and the loader must find it there from the root, scope and study UID alone. Results are judged
 * by the returned outcome and image, and by the JSON log lines a memory sink captures. A test that
 * needs a cache has to write it before loading, because the root starts without one.
 */
#include "viewer/study/VolumeCacheLoad.h"

#include "core/Logger.h"
#include "imaging/core/ScalarRange.h"
#include "storage/ViewerStorageScope.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctAnatomy.h"
#include "tools/phantom/CbctPhantom.h"
#include "tools/phantom/CbctVolumeCache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <fstream>
#include <memory>
#include <string>

namespace velk {
namespace {

constexpr const char* kUid = "1.2.826.0.1.3680043.8.498.4711";

// A scoped cache root holding the phantom CBCT's volume cache, read as the window reads it.
class VolumeCacheLoadTest : public ::testing::Test {
protected:
    VolumeCacheLoadTest() {
        // At two bytes per int16 voxel, 96 x 96 x 80 = 737,280 voxels make 1,474,560 bytes. The
        // logging test expects that exact figure, so a change of dimensions must change it too.
        spec_.dimensions = {96, 96, 80};
        spec_.spacing = {0.8, 0.8, 0.8};
        Logger::Instance().AddSink(log_);
    }

    // The order root, scope, UID must match the path the loader builds from the same three values,
    // or every load would look like a missing study.
    std::filesystem::path StudyDir() const { return cacheRoot_ / Scope().toStdString() / kUid; }
    static QString Scope() { return MakeViewerStorageScope("org-a", "user-a1"); }
    void WriteCache() { phantom::WriteCbctVolumeCache(StudyDir(), spec_, kUid, 16); }

    VolumeCacheLoad Load() const {
        return LoadStudyFromVolumeCache(QString::fromStdString(cacheRoot_.path().string()), Scope(),
                                        kUid, QString::fromStdString(SchemaPath()));
    }
    static std::string SchemaPath() {
        return std::string(VELK_SOURCE_DIR) +
               "/resources/contracts/volume-cache-manifest.v1.0.json";
    }

    // The lines that carry message, as JSON.
    std::vector<nlohmann::json> LinesWith(const std::string& message) const {
        // Matching is by case-sensitive substring, and a line without a message counts as an empty
        // one. A line that is not JSON makes parse throw, which fails the test.
        std::vector<nlohmann::json> found;
        for (const std::string& line : log_->lines) {
            nlohmann::json parsed = nlohmann::json::parse(line);
            if (parsed.value("message", "").find(message) != std::string::npos) {
                found.push_back(parsed);
            }
        }
        return found;
    }

    test::TempDir cacheRoot_;
    phantom::CbctSpec spec_;
    // Created before the constructor body runs, so AddSink receives a live sink. GoogleTest builds
    // a new fixture for each test, so line counts start from zero.
    std::shared_ptr<test::MemoryLogSink> log_ = std::make_shared<test::MemoryLogSink>();
};

TEST_F(VolumeCacheLoadTest, ACachedStudyComesBackAsTheImageOfThePhantom) {
    WriteCache();
    const VolumeCacheLoad load = Load();
    ASSERT_EQ(load.outcome.action, CacheLoadAction::Loaded) << load.outcome.message;
    ASSERT_TRUE(load.image);
    EXPECT_EQ(load.studyInstanceUID, kUid);
    EXPECT_EQ(load.dimensions, (std::array<std::int32_t, 3>{96, 96, 80}));
    EXPECT_EQ(load.image->dims(), (img::ImageGeometry::Dims{96, 96, 80}));
    const phantom::CbctGeometry geometry = phantom::GeometryOf(spec_);
    // The first and last voxels plus two inner ones with unequal indices, so swapped axes show up.
    // A half-voxel shift would be 0.4 mm, far beyond the 1e-6 tolerance.
    for (const auto& [i, j, k] : {std::array{0, 0, 0}, std::array{47, 60, 39},
                                  std::array{95, 95, 79}, std::array{30, 12, 70}}) {
        const auto centre = phantom::VoxelCentre(spec_, geometry, i, j, k);
        const img::Vec3 world =
            load.image->geometry().indexToWorld({double(i), double(j), double(k)});
        EXPECT_NEAR(world.x, centre[0], 1e-6);
        EXPECT_NEAR(world.y, centre[1], 1e-6);
        EXPECT_NEAR(world.z, centre[2], 1e-6);
        EXPECT_EQ(load.image->valueAtIndex(i, j, k),
                  phantom::Hounsfield(phantom::TissueAt(centre)));
    }
    // The range gathered while the chunks inflated is that of a pass over the voxels.
    EXPECT_EQ(
        load.image->scalarRange(),
        img::ScalarRangeOf(load.image->pixelType(), load.image->data(), load.image->voxelCount()));
}

TEST_F(VolumeCacheLoadTest, TheDecisionIsLoggedWithoutComponentAndTheConversionUnderItsOwnId) {
    WriteCache();
    const VolumeCacheLoad load = Load();
    ASSERT_EQ(load.outcome.action, CacheLoadAction::Loaded);
    const auto decided = LinesWith("Cache load succeeded");
    ASSERT_EQ(decided.size(), 1u);
    EXPECT_EQ(decided[0]["component"], "");
    // The decision still sees the whole decoded buffer: 96 x 96 x 80 int16 voxels.
    EXPECT_EQ(decided[0]["meta"]["bufBytes"], "1474560");
    const auto converted = LinesWith("ToMitkImage: converted volume");
    // The capital L keeps this from also matching "Cache load succeeded", so exactly one line is
    // expected.
    const auto read = LinesWith("Load succeeded");
    ASSERT_EQ(converted.size(), 1u);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]["component"], "VolumeCacheReader");
    // Without this check, an empty id would still pass the inequality below.
    EXPECT_FALSE(converted[0]["correlationId"].get<std::string>().empty());
    EXPECT_NE(read[0]["correlationId"], converted[0]["correlationId"]);
    // The display goes on under the conversion's id.
    EXPECT_EQ(converted[0]["correlationId"], load.correlationId);
}

TEST_F(VolumeCacheLoadTest, AStudyMissingFromTheCacheFallsBackToThePacs) {
    const VolumeCacheLoad load = Load();
    EXPECT_EQ(load.outcome.action, CacheLoadAction::FallBackToDicom);
    EXPECT_EQ(load.outcome.message,
              "Study is not available in the local cache \u2014 falling back to DICOM.");
    EXPECT_FALSE(load.image);
}

TEST_F(VolumeCacheLoadTest, AnImpossibleLayoutAborts) {
    WriteCache();
    // A chunk that ends before it starts: nothing the PACS could mend.
    const std::filesystem::path manifestPath = StudyDir() / "manifest.json";
    nlohmann::json manifest = nlohmann::json::parse(std::ifstream(manifestPath));
    // Start 3 and end 0 both lie within the depth of 80, so it is the reversed order that makes
    // the span invalid.
    manifest["chunks"][0]["endSlice"] = 0;
    manifest["chunks"][0]["startSlice"] = 3;
    // The temporary stream closes at the end of this statement, so the manifest is fully on disk
    // before the load reads it.
    std::ofstream(manifestPath, std::ios::trunc) << manifest.dump();
    const VolumeCacheLoad load = Load();
    EXPECT_EQ(load.outcome.action, CacheLoadAction::Abort);
    EXPECT_EQ(load.outcome.message,
              "Cannot load study: Chunk slice span is reversed or outside volume depth");
    EXPECT_FALSE(load.image);
}

}  // namespace
}  // namespace velk
