/*
 * Runs the measuring, clearing and touching of a per-user viewer cache against a real temporary
 * directory. Each test lays out entries under a scope's folder, calls the operation with the root
 * and the scope, then looks at the disk or at the exact exception type and text. Bad arguments are
 * expected as std::invalid_argument, and trouble on the disk as std::runtime_error. Two tests pin
 * an entry as immutable to force a failure, and skip themselves where that cannot be done.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "FileSystemFixtures.h"
#include "storage/ClearViewerCache.h"
#include "storage/TouchViewerCacheStudy.h"
#include "storage/ViewerCacheUsage.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A scope must be exactly 24 hex digits. Having two of them lets a test show that a neighbour's
// files are left alone.
const QString kScope = "2b86562aeeaf176b048d3a40";
const QString kOtherScope = "666514f17b4ec23fa53aadfe";

class ViewerCacheOperationsTest : public ::testing::Test {
protected:
    fs::path Scoped(const QString& scope = kScope) const { return dir_ / scope.toStdString(); }
    test::TempDir dir_;
};

TEST_F(ViewerCacheOperationsTest, UsageSumsEveryStudyIncludingEmptyOnes) {
    EXPECT_EQ(GetViewerCacheUsage(dir_.path(), kScope).bytes, 0u);
    EXPECT_EQ(GetViewerCacheUsage(dir_.path(), kScope).studies, 0u);
    // Measuring a cache that does not exist yields zeros and must not create its directory.
    EXPECT_FALSE(fs::exists(Scoped()));

    test::WriteFileText(Scoped() / "a" / "one.dcm", std::string(100, 'a'));
    test::WriteFileText(Scoped() / "a" / "dicom" / "nested" / "two.dcm", std::string(23, 'b'));
    test::WriteFileText(Scoped() / "b" / "three.dcm", "xyz");
    fs::create_directories(Scoped() / "empty");
    // A file directly under the scope is not a study, so its 50 bytes are left out of both
    // numbers.
    test::WriteFileText(Scoped() / "loose-file", std::string(50, 'l'));
    test::WriteFileText(Scoped(kOtherScope) / "c" / "other.dcm", std::string(9, 'o'));

    const ViewerCacheUsage usage = GetViewerCacheUsage(dir_.path(), kScope);
    // 100 + 23 + 3 bytes, with the nested file included and the other scope's 9 bytes left out.
    // The studies are a, b and the empty one.
    EXPECT_EQ(usage.bytes, 126u);
    EXPECT_EQ(usage.studies, 3u);
}

TEST_F(ViewerCacheOperationsTest, ClearRemovesOnlyTheUsersScope) {
    EXPECT_NO_THROW(ClearViewerCache(dir_.path(), kScope));  // nothing there yet
    test::WriteFileText(Scoped() / "a" / "one.dcm", "1");
    test::WriteFileText(Scoped(kOtherScope) / "a" / "one.dcm", "1");
    ClearViewerCache(dir_.path(), kScope);
    EXPECT_FALSE(fs::exists(Scoped()));
    EXPECT_TRUE(fs::exists(Scoped(kOtherScope) / "a" / "one.dcm"));
    EXPECT_THAT([&] { ClearViewerCache(dir_.path(), "nope"); },
                ThrowsMessage<std::invalid_argument>(StrEq("Invalid viewer storage scope")));
}

TEST_F(ViewerCacheOperationsTest, ClearFailureThrowsItsText) {
    test::WriteFileText(Scoped() / "a" / "one.dcm", "1");
    // An immutable file cannot be unlinked, even by root, so the clear has to fail. Being a local,
    // pinned is destroyed before the fixture's dir_.
    test::ImmutableFile pinned(Scoped() / "a" / "one.dcm");
    if (!pinned.ok()) GTEST_SKIP() << "immutable files are not available here";
    EXPECT_THAT([&] { ClearViewerCache(dir_.path(), kScope); },
                ThrowsMessage<std::runtime_error>(StrEq("Unable to clear the viewer cache")));
}

TEST_F(ViewerCacheOperationsTest, TouchSetsTheStudyTimeToNow) {
    fs::create_directories(Scoped() / "1.2.840.10008");
    // Starts from an old time, so that a touch which did nothing would fail the check below.
    test::SetModificationTime(Scoped() / "1.2.840.10008", 1000);
    // The second of slack is needed because file stamps can lag the system clock slightly and
    // tv_sec drops the fraction.
    const auto before = std::chrono::system_clock::now() - std::chrono::seconds(1);
    TouchViewerCacheStudy(dir_.path(), kScope, "  1.2.840.10008\t");  // the name is trimmed
    const struct timespec touched = test::ModificationTime(Scoped() / "1.2.840.10008");
    EXPECT_GE(touched.tv_sec, std::chrono::system_clock::to_time_t(before));
}

TEST_F(ViewerCacheOperationsTest, TouchRefusesUnsafeNames) {
    fs::create_directories(Scoped() / "study");
    // Trimming comes before the checks, so blanks count as empty and " .. " counts as "..". The
    // backslash is refused although Linux allows it in a file name.
    const QString refused[] = {"", "   ", ".", "..", " .. ", "a/b", "a\\b", "/study"};
    for (const QString& name : refused) {
        EXPECT_THAT(
            [&] { TouchViewerCacheStudy(dir_.path(), kScope, name); },
            ThrowsMessage<std::invalid_argument>(StrEq("Invalid viewer cache study directory")))
            << name.toStdString();
    }
}

TEST_F(ViewerCacheOperationsTest, TouchRefusesWhatIsNotAStudyDirectory) {
    fs::create_directories(dir_ / "outside");
    test::SetModificationTime(dir_ / "outside", 1000);
    fs::create_directories(Scoped());
    // The link leads to a real directory, so a check that followed it would wrongly accept the
    // name.
    fs::create_directory_symlink(dir_ / "outside", Scoped() / "linked");
    test::WriteFileText(Scoped() / "file", "x");
    for (const char* name : {"missing", "linked", "file"}) {
        EXPECT_THAT(
            [&] { TouchViewerCacheStudy(dir_.path(), kScope, name); },
            ThrowsMessage<std::runtime_error>(StrEq("Viewer cache study directory is unavailable")))
            << name;
    }
    // Refusing the link must also leave its target's time as it was.
    EXPECT_EQ(test::ModificationTime(dir_ / "outside").tv_sec, 1000);
    EXPECT_THAT([&] { TouchViewerCacheStudy({}, kScope, "study"); },
                ThrowsMessage<std::invalid_argument>(StrEq("Viewer cache root is empty")));
}

TEST_F(ViewerCacheOperationsTest, TouchFailureThrowsItsText) {
    // An immutable directory refuses new times, even to root.
    fs::create_directories(Scoped() / "study");
    test::ImmutableFile pinned(Scoped() / "study");
    if (!pinned.ok()) GTEST_SKIP() << "immutable files are not available here";
    EXPECT_THAT(
        [&] { TouchViewerCacheStudy(dir_.path(), kScope, "study"); },
        ThrowsMessage<std::runtime_error>(StrEq("Unable to update viewer cache access time")));
}

}  // namespace
}  // namespace velk
