/*
 * Drives the viewer cache policy over real directories whose sizes and modification times are set
 * by hand, with the current time passed in so that results do not depend on the clock. Zero days
 * clears the whole scope; otherwise studies past the retention period go first, and then the
 * oldest ones until the byte quota is met. The tests compare the returned counts with what is left
 * on disk. Further fixtures hold a study's archive lock, or use tmpfs for times that other file
 * systems would clamp.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>

#include "FileSystemFixtures.h"
#include "storage/StudyArchiveTransaction.h"
#include "storage/ViewerCachePolicy.h"
#include "storage/ViewerCacheUsage.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

const QString kScope = "2b86562aeeaf176b048d3a40";
constexpr std::int64_t kNowSeconds = 1'700'000'000;
constexpr std::int64_t kNow = kNowSeconds * 10'000'000;  // system scale, 100-ns units
constexpr std::int64_t kDay = 24 * 60 * 60;

// Flattens the result in the order bytes left, directories left, directories removed, so that one
// comparison covers all three.
std::tuple<std::uint64_t, std::uint64_t, std::uint64_t> Fields(const ViewerCachePolicyResult& r) {
    return {r.remainingBytes, r.remainingDirectories, r.removedDirectories};
}

class ViewerCachePolicyTest : public ::testing::Test {
protected:
    fs::path Scoped() const { return dir_ / kScope.toStdString(); }

    // A study directory holding one file of the given size, last written at the given time.
    fs::path MakeStudy(const std::string& name, std::size_t bytes, std::int64_t seconds,
                       long nanoseconds = 0) {
        // The time is set last because creating a file inside a directory updates that directory's
        // own modification time, which is what the policy reads as the study's age.
        const fs::path study = Scoped() / name;
        fs::create_directories(study);
        if (bytes > 0) test::WriteFileText(study / "instance.dcm", std::string(bytes, 'x'));
        test::SetModificationTime(study, seconds, nanoseconds);
        return study;
    }

    ViewerCachePolicyResult Enforce(std::uint32_t days, std::uint64_t maxBytes,
                                    std::int64_t now = kNow) {
        return EnforceViewerCachePolicy(dir_.path(), kScope, {days, maxBytes}, now);
    }

    test::TempDir dir_;
};

// 365 days is the largest retention accepted. The study dates from 1970, so it would be removed if
// the policy began work before checking the range.
TEST_F(ViewerCachePolicyTest, RefusesRetentionAboveOneYearBeforeTouchingAnything) {
    MakeStudy("old", 10, 0);
    EXPECT_THAT([&] { Enforce(366, 0); },
                ThrowsMessage<std::invalid_argument>(
                    StrEq("Viewer cache retention is outside the allowed range")));
    // The range is checked even before the scope.
    EXPECT_THAT(
        [&] {
            EnforceViewerCachePolicy(dir_.path(), "bad", {366, 0}, kNow);
        },
        ThrowsMessage<std::invalid_argument>(
            StrEq("Viewer cache retention is outside the allowed range")));
    EXPECT_TRUE(fs::exists(Scoped() / "old"));
    // The same study with the largest allowed retention is expired and goes, which shows that the
    // refusals above were what kept it.
    EXPECT_EQ(Fields(Enforce(365, 100)), std::make_tuple(0u, 0u, 1u));
}

TEST_F(ViewerCachePolicyTest, ScopeErrorsPassThrough) {
    EXPECT_THAT(
        [&] {
            EnforceViewerCachePolicy(dir_.path(), "g", {1, 0}, kNow);
        },
        ThrowsMessage<std::invalid_argument>(StrEq("Invalid viewer storage scope")));
    EXPECT_THAT(
        [&] {
            EnforceViewerCachePolicy({}, kScope, {1, 0}, kNow);
        },
        ThrowsMessage<std::invalid_argument>(StrEq("Viewer cache root is empty")));
}

TEST_F(ViewerCachePolicyTest, SessionOnlyOnMissingRootCreatesNothing) {
    // Zero days means session-only: the cache is dropped whole, whatever the quota. With nothing
    // on disk the counts are zero and no directory appears.
    EXPECT_EQ(Fields(Enforce(0, 0)), std::make_tuple(0u, 0u, 0u));
    EXPECT_FALSE(fs::exists(Scoped()));
}

TEST_F(ViewerCachePolicyTest, SessionOnlyRemovesTheScopedRoot) {
    MakeStudy("a", 10, kNowSeconds);
    MakeStudy("b", 0, kNowSeconds);
    MakeStudy("c", 5, kNowSeconds);
    test::WriteFileText(Scoped() / "note.txt", "ignored");
    // The empty study counts as removed, while the loose note does not, though it disappears with
    // the root. The quota of 1000 would have kept all 15 bytes.
    EXPECT_EQ(Fields(Enforce(0, 1000)), std::make_tuple(0u, 0u, 3u));
    EXPECT_FALSE(fs::exists(Scoped()));
}

// The cut-off is now minus seven days, and a study dated exactly then is kept.
TEST_F(ViewerCachePolicyTest, RetentionRemovesOnlyWhatIsStrictlyOlderThanTheCutOff) {
    MakeStudy("just-expired", 10, kNowSeconds - 7 * kDay - 1);
    MakeStudy("exactly-seven-days", 20, kNowSeconds - 7 * kDay);
    // 100 ns before the cut-off is earlier than it.
    MakeStudy("hundred-ns-early", 30, kNowSeconds - 7 * kDay - 1, 999'999'900);
    // The two survivors hold 20 + 40 = 60 bytes.
    MakeStudy("fresh", 40, kNowSeconds);
    EXPECT_EQ(Fields(Enforce(7, 1000)), std::make_tuple(60u, 2u, 2u));
    EXPECT_FALSE(fs::exists(Scoped() / "just-expired"));
    EXPECT_FALSE(fs::exists(Scoped() / "hundred-ns-early"));
    EXPECT_TRUE(fs::exists(Scoped() / "exactly-seven-days"));
    EXPECT_TRUE(fs::exists(Scoped() / "fresh"));
}

// The three filled studies hold 30 bytes against a quota of 15. Removing "first" leaves 20, still
// too much; removing "second" leaves 10, and the policy stops. Creation order differs from age
// order, so the result shows sorting by time.
TEST_F(ViewerCachePolicyTest, QuotaRemovesOldestFirstAndLeavesEmptyStudies) {
    MakeStudy("empty-oldest", 0, kNowSeconds - 40);
    MakeStudy("second", 10, kNowSeconds - 20);
    MakeStudy("first", 10, kNowSeconds - 30);
    MakeStudy("third", 10, kNowSeconds - 10);
    // The empty study stays on disk, since removing it would free nothing, but it is not in the
    // count of remaining directories.
    EXPECT_EQ(Fields(Enforce(30, 15)), std::make_tuple(10u, 1u, 2u));
    EXPECT_TRUE(fs::exists(Scoped() / "empty-oldest"));
    EXPECT_FALSE(fs::exists(Scoped() / "first"));
    EXPECT_FALSE(fs::exists(Scoped() / "second"));
    EXPECT_TRUE(fs::exists(Scoped() / "third"));
}

TEST_F(ViewerCachePolicyTest, QuotaZeroRemovesEveryNonEmptyStudy) {
    MakeStudy("a", 1, kNowSeconds);
    MakeStudy("b", 2, kNowSeconds - 1);
    MakeStudy("empty", 0, kNowSeconds - 2);
    EXPECT_EQ(Fields(Enforce(30, 0)), std::make_tuple(0u, 0u, 2u));
    EXPECT_TRUE(fs::exists(Scoped() / "empty"));
}

// The quota is an inclusive limit: 10 + 5 bytes against 15 is not over it.
TEST_F(ViewerCachePolicyTest, QuotaMetExactlyRemovesNothing) {
    MakeStudy("a", 10, kNowSeconds);
    MakeStudy("b", 5, kNowSeconds);
    EXPECT_EQ(Fields(Enforce(30, 15)), std::make_tuple(15u, 2u, 0u));
}

TEST_F(ViewerCachePolicyTest, NeverFollowsSymbolicLinks) {
    // An old directory outside the cache, reached through a link in the scoped root and
    // through links inside a real study.
    const fs::path outside = dir_ / "outside";
    fs::create_directories(outside);
    test::WriteFileText(outside / "precious.dcm", std::string(1000, 'p'));
    const fs::path real = MakeStudy("real", 10, kNowSeconds);
    fs::create_directory_symlink(outside, real / "linked-dir");
    fs::create_symlink(outside / "precious.dcm", real / "linked-file.dcm");
    // Adding the links changed the directory's time, so it is set again to keep the study fresh.
    test::SetModificationTime(real, kNowSeconds);
    fs::create_directory_symlink(outside, Scoped() / "linked-study");
    test::SetModificationTime(Scoped() / "linked-study", 0);
    // The target is dated 1970, so retention would remove it if the policy followed the link to
    // judge its age.
    test::SetModificationTime(outside, 0);
    test::WriteFileText(Scoped() / "plain-file", std::string(500, 'f'));

    const ViewerCacheUsage usage = GetViewerCacheUsage(dir_.path(), kScope);
    // Only the study's own 10-byte file counts; the 1000 bytes behind the links and the 500 of the
    // plain file do not.
    EXPECT_EQ(usage.bytes, 10u);
    EXPECT_EQ(usage.studies, 1u);

    // The real study is within one day, so it is the zero quota that removes it. Links inside it
    // are deleted as links, leaving their target intact, and entries that are not real directories
    // are skipped and uncounted.
    EXPECT_EQ(Fields(Enforce(1, 0)), std::make_tuple(0u, 0u, 1u));
    EXPECT_FALSE(fs::exists(real));
    EXPECT_TRUE(fs::is_symlink(Scoped() / "linked-study"));
    EXPECT_TRUE(fs::exists(Scoped() / "plain-file"));
    EXPECT_EQ(test::ReadFileText(outside / "precious.dcm"), std::string(1000, 'p'));
}

// A download holds the study's archive lock while it writes: removing the study then would
// succeed on Linux and pull the files from under the writer.
class LockedStudyTest : public ViewerCachePolicyTest {
protected:
    // Keeps the transaction in a member so that the lock outlives this call. Writing beneath the
    // study can change its time, so the wanted time is applied last. As a member of the derived
    // fixture, writer_ is destroyed before the base's dir_.
    void HoldArchiveLock(const fs::path& study, std::int64_t seconds) {
        writer_.emplace(
            StudyArchiveTransaction::Begin(study / "dicom", {"1.2", "1.2.3", {"a"}}, 0));
        test::WriteFileText(writer_->StagingDirectory() / "a.dcm", std::string(7, 'd'));
        test::SetModificationTime(study, seconds);
    }
    std::optional<StudyArchiveTransaction> writer_;
};

TEST_F(LockedStudyTest, RetentionSkipsTheLockedStudyAndCountsIt) {
    const fs::path study = MakeStudy("downloading", 3, 0);
    HoldArchiveLock(study, 0);
    MakeStudy("expired", 4, 0);
    // The locked study keeps its 3 + 7 = 10 bytes and is reported as remaining, although its age
    // alone would expire it. A lock is no error, so the other study is still removed.
    EXPECT_EQ(Fields(Enforce(1, 1000)), std::make_tuple(10u, 1u, 1u));
    EXPECT_TRUE(fs::exists(writer_->StagingDirectory() / "a.dcm"));

    writer_.reset();  // the download gave up; its lock file stays behind, unheld
    // Ending the transaction may have altered the directory, so the old time is restored before
    // the second run.
    test::SetModificationTime(study, 0);
    EXPECT_EQ(Fields(Enforce(1, 1000)), std::make_tuple(0u, 0u, 1u));
    EXPECT_FALSE(fs::exists(study));
}

TEST_F(LockedStudyTest, QuotaSkipsTheLockedStudyAndRemovesTheNextOldest) {
    const fs::path study = MakeStudy("downloading", 3, kNowSeconds - 100);
    HoldArchiveLock(study, kNowSeconds - 100);
    MakeStudy("older", 4, kNowSeconds - 50);
    MakeStudy("newer", 5, kNowSeconds - 10);
    // Even a quota of zero cannot be met here: the oldest study is locked, so the 4-byte and
    // 5-byte ones go and its 10 bytes remain over the limit.
    EXPECT_EQ(Fields(Enforce(30, 0)), std::make_tuple(10u, 1u, 2u));
    EXPECT_TRUE(fs::exists(writer_->StagingDirectory() / "a.dcm"));
    EXPECT_FALSE(fs::exists(Scoped() / "older"));
    EXPECT_FALSE(fs::exists(Scoped() / "newer"));
}

TEST_F(LockedStudyTest, ACommittedArchiveNoLongerBlocksRemoval) {
    const fs::path study = MakeStudy("done", 0, 0);
    HoldArchiveLock(study, 0);
    // The transaction object still exists after this, so it is the commit, not destruction, that
    // frees the study for removal.
    writer_->Commit();
    test::SetModificationTime(study, 0);
    EXPECT_EQ(Fields(Enforce(30, 0)), std::make_tuple(0u, 0u, 1u));
}

TEST_F(ViewerCachePolicyTest, RemovalFailuresThrowTheirTexts) {
    struct Case {
        std::uint32_t days;
        std::int64_t studySeconds;
        const char* text;
    };
    // Each row reaches a different removal step: zero days clears the root, a study from 1970 is
    // expired after one day, and a fresh one of 10 bytes exceeds the zero quota.
    const Case cases[] = {
        {0, kNowSeconds, "Unable to clear session-only viewer cache"},
        {1, 0, "Unable to remove an expired viewer cache entry"},
        {30, kNowSeconds, "Unable to enforce the viewer cache quota"},
    };
    for (const Case& c : cases) {
        const fs::path study = MakeStudy("stuck", 10, c.studySeconds);
        // Scoped to the loop body, so the pin ends before the next round writes the same file
        // again.
        test::ImmutableFile pinned(study / "instance.dcm");
        if (!pinned.ok()) GTEST_SKIP() << "immutable files are not available here";
        test::SetModificationTime(study, c.studySeconds);
        EXPECT_THAT([&] { Enforce(c.days, 0); }, ThrowsMessage<std::runtime_error>(StrEq(c.text)));
    }
}

// tmpfs keeps times far beyond the 64-bit file-time scale; ext4 clamps them.
class ExtremeTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("TMPDIR");
        // The value is copied because setenv may invalidate the pointer that getenv returned;
        // later the pointer only tells whether the variable was set.
        const std::string saved = previous ? previous : "";
        ::setenv("TMPDIR", "/dev/shm", 1);
        // Built here rather than as a plain member, so that the directory is created while TMPDIR
        // names /dev/shm. The variable is restored right after, so later tests are not affected.
        dir_.emplace();
        previous ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR");
        scoped_ = dir_->path() / kScope.toStdString();
    }
    // Creates the study and tells whether the file system kept the time as given.
    bool MakeStudy(const std::string& name, std::int64_t seconds) {
        fs::create_directories(scoped_ / name);
        test::WriteFileText(scoped_ / name / "instance.dcm", "0123456789");
        test::SetModificationTime(scoped_ / name, seconds);
        return test::ModificationTime(scoped_ / name).tv_sec == seconds;
    }
    std::optional<test::TempDir> dir_;
    fs::path scoped_;
};

TEST_F(ExtremeTimeTest, TimesBeyondTheScaleSaturateInsteadOfWrapping) {
    // Scaled to 100-ns units this is -9 x 10^19, while the type ends near -9.2 x 10^18. Wrapping
    // would give about +2.2 x 10^18, later than now, and the oldest study would look like the
    // newest.
    constexpr std::int64_t kFarPast = -9'000'000'000'000;  // x 10^7 overflows 64 bits
    constexpr std::int64_t kFarFuture = 9'000'000'000'000;
    if (!MakeStudy("far-past", kFarPast) || !MakeStudy("far-future", kFarFuture) ||
        !MakeStudy("recent", kNowSeconds)) {
        GTEST_SKIP() << "/dev/shm clamps file times";
    }
    // Retention: the far past is expired, the far future is not.
    auto result = EnforceViewerCachePolicy(dir_->path(), kScope, {365, 1000}, kNow);
    // Two studies of 10 bytes each are left, within the quota of 1000.
    EXPECT_EQ(Fields(result), std::make_tuple(20u, 2u, 1u));
    EXPECT_FALSE(fs::exists(scoped_ / "far-past"));
    // Quota: the far future is the newest, so the recent study goes first.
    result = EnforceViewerCachePolicy(dir_->path(), kScope, {365, 10}, kNow);
    // 20 bytes exceed the quota of 10, and removing one study is enough.
    EXPECT_EQ(Fields(result), std::make_tuple(10u, 1u, 1u));
    EXPECT_TRUE(fs::exists(scoped_ / "far-future"));
}

TEST_F(ExtremeTimeTest, ExtremeNowSaturatesTheCutOff) {
    MakeStudy("epoch", 0);
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Nothing lies strictly before the earliest time, even after subtracting a year.
    auto result = EnforceViewerCachePolicy(dir_->path(), kScope, {365, 1000}, kMin);
    EXPECT_EQ(Fields(result), std::make_tuple(10u, 1u, 0u));
    // With the latest possible time the cut-off is far after 1970, so the same study now expires.
    result = EnforceViewerCachePolicy(dir_->path(), kScope, {365, 1000}, kMax);
    EXPECT_EQ(Fields(result), std::make_tuple(0u, 0u, 1u));
}

}  // namespace
}  // namespace velk
