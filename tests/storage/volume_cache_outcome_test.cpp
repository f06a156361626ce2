/*
 * Checks how the result of loading a cached volume is turned into an action, a text for the user
 * and a single log line. Failures pass through a table of error codes, where most lead to falling
 * back to DICOM and one aborts; a loaded volume yields a success line describing its shape. The
 * log is captured in one shared instance, so it has to be cleared before each evaluation for the
 * line counts to hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "VolumeCacheFixture.h"
#include "storage/CacheLoadOutcome.h"

namespace velk {
namespace {

// The chunk index is fixed at 3; since the log metadata is compared whole, the table also shows
// that the index is not logged.
CacheLoadResult Error(std::uint32_t code, std::string message) {
    return LoadError{code, std::move(message), 3};
}

TEST(CacheLoadOutcomeTest, OutcomeTable) {
    // The escapes are the UTF-8 bytes of a long dash. The space after the last one matters:
    // without it the following "fa" would be read as more hex digits.
    const std::string fallback = " \xE2\x80\x94 falling back to DICOM";
    // Code 12 is split by its message: only the prefix "Cache manifest not present:", colon
    // included, means that the study is simply not cached, and any other text means an invalid
    // manifest. Codes 2, 3 and 5 are transient, and like code 0 they quote the original message in
    // the text. Code 11 is the only one here that aborts.
    const struct {
        std::uint32_t code;
        std::string message;
        CacheLoadAction action;
        std::string text;
        const char* severity;
    } cases[] = {
        {6, "Unsupported manifest version: v2", CacheLoadAction::FallBackToDicom,
         "Cache version unsupported" + fallback +
             ". Update the desktop workstation to open cached studies.",
         "degraded"},
        {7, "Chunk SHA-256 mismatch", CacheLoadAction::FallBackToDicom,
         "Cache integrity check failed" + fallback + ".", "degraded"},
        {8, "m", CacheLoadAction::FallBackToDicom, "Cache chunk missing" + fallback + ".",
         "degraded"},
        {9, "m", CacheLoadAction::FallBackToDicom, "Cache chunk size mismatch" + fallback + ".",
         "degraded"},
        {10, "m", CacheLoadAction::FallBackToDicom,
         "Cache chunk corrupt (decompression failed)" + fallback + ".", "degraded"},
        {12, "Cache manifest not present: /c/manifest.json", CacheLoadAction::FallBackToDicom,
         "Study is not available in the local cache" + fallback + ".", "degraded"},
        {12, "Cache manifest not present:", CacheLoadAction::FallBackToDicom,
         "Study is not available in the local cache" + fallback + ".", "degraded"},
        {12, "Cache manifest not present", CacheLoadAction::FallBackToDicom,
         "Cache manifest invalid" + fallback + ".", "degraded"},
        {12, "Schema validation failed: x", CacheLoadAction::FallBackToDicom,
         "Cache manifest invalid" + fallback + ".", "degraded"},
        {3, "M", CacheLoadAction::FallBackToDicom, "Cache load failed (M)" + fallback + ".",
         "transient"},
        {2, "M", CacheLoadAction::FallBackToDicom, "Cache load failed (M)" + fallback + ".",
         "transient"},
        {5, "M", CacheLoadAction::FallBackToDicom, "Cache load failed (M)" + fallback + ".",
         "transient"},
        {0, "M", CacheLoadAction::FallBackToDicom, "Cache load failed (M)" + fallback + ".",
         "degraded"},
        {11, "Volume has no chunks", CacheLoadAction::Abort,
         "Cannot load study: Volume has no chunks", "critical"},
    };
    for (const auto& c : cases) {
        test::CapturedLog::Instance().Clear();
        const CacheLoadOutcome outcome = EvaluateCacheLoad(Error(c.code, c.message), "");
        EXPECT_EQ(outcome.action, c.action) << c.code << c.message;
        EXPECT_EQ(outcome.message, c.text) << c.code << c.message;
        const auto lines = test::CapturedLog::Instance().Lines();
        // Stops the test if the count is wrong, because the checks below index the first line.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]["component"], "");
        // The error code is logged as a string, not a number. Comparing the whole object also
        // catches any additional key.
        nlohmann::json meta = {{"errorCode", std::to_string(c.code)},
                               {"message", c.message},
                               {"severity", c.severity}};
        if (c.action == CacheLoadAction::Abort) {
            EXPECT_EQ(lines[0]["level"], "error");
            EXPECT_EQ(lines[0]["message"], "Critical load failure \xE2\x80\x94 aborting");
        } else {
            EXPECT_EQ(lines[0]["level"], "warn");
            EXPECT_EQ(lines[0]["message"], "Cache load degraded" + fallback);
            // Only a fallback logs the user's text as the reason; an abort leaves this key out.
            meta["reason"] = c.text;
        }
        EXPECT_EQ(lines[0]["meta"], meta);
    }
}

TEST(CacheLoadOutcomeTest, LoadedVolumeLogsItsShape) {
    VELKVolumeData volume;
    volume.dimensions = {512, 512, 400};
    volume.dtype = "int16";
    volume.studyInstanceUID = "1.2.3";
    // Two bytes for each int16 voxel: 2 x 512 x 512 x 400 = 209,715,200, the figure expected in
    // the log. The ull suffix makes the product 64-bit.
    volume.voxels = VoxelBytes(2ull * 512 * 512 * 400);
    test::CapturedLog::Instance().Clear();
    // Index 0 of the result holds the volume and index 1 the error. The volume is moved in, which
    // avoids copying 200 MB.
    const CacheLoadOutcome outcome =
        EvaluateCacheLoad(CacheLoadResult(std::in_place_index<0>, std::move(volume)), "Viewer");
    EXPECT_EQ(outcome.action, CacheLoadAction::Loaded);
    EXPECT_EQ(outcome.message, "Cache loaded successfully");
    const auto lines = test::CapturedLog::Instance().Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["component"], "Viewer");
    EXPECT_EQ(lines[0]["message"], "Cache load succeeded");
    EXPECT_EQ(lines[0]["meta"], (nlohmann::json{{"bufBytes", "209715200"},
                                                {"dims", "512x512x400"},
                                                {"dtype", "int16"},
                                                {"study", "1.2.3"}}));
}

TEST(CacheLoadOutcomeTest, SeveritiesAndTheirNames) {
    EXPECT_EQ(ClassifyLoadError(11, "x", 4).severity, LoadErrorSeverity::Critical);
    // The chunk index is carried through unchanged.
    EXPECT_EQ(ClassifyLoadError(11, "x", 4).chunkIndex, 4);
    EXPECT_EQ(ClassifyLoadError(3, "x", -1).severity, LoadErrorSeverity::Transient);
    EXPECT_EQ(ClassifyLoadError(12, "x", -1).severity, LoadErrorSeverity::Degraded);
    EXPECT_STREQ(LoadErrorSeverityName(LoadErrorSeverity::Transient), "transient");
    EXPECT_STREQ(LoadErrorSeverityName(LoadErrorSeverity::Degraded), "degraded");
    EXPECT_STREQ(LoadErrorSeverityName(LoadErrorSeverity::Critical), "critical");
    // A value outside the enumeration still gets a printable name.
    EXPECT_STREQ(LoadErrorSeverityName(static_cast<LoadErrorSeverity>(9)), "unknown");
}

}  // namespace
}  // namespace velk
