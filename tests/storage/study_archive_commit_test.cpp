/*
 * Drives a study archive transaction through its life: Begin takes a lock beside the final
 * directory and makes a staging sibling, the test fills that with instance files, and Commit
 * writes the manifest and publishes the directory under the final name. A transaction that ends
 * without a commit must remove its staging and leave the final path as it was. Failure cases break
 * one step on the real file system, compare the exact exception text and then look at what is left
 * on disk. Two tests run in a child process, because the system call filter they install cannot be
 * removed. The last two check the hashing functions that the manifest digests rest on.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "FileSystemFixtures.h"
#include "NoRenameExchange.h"
#include "StudyArchiveFixtures.h"
#include "core/ExclusiveLockFile.h"
#include "storage/ComputeArchiveInstanceSha256.h"
#include "storage/StudyArchiveManifest.h"
#include "storage/StudyArchiveSiblings.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type and keeps the permission bits with setuid, setgid and sticky, so a stray special bit
// also breaks a comparison with 0700. When lstat fails, the zeroed struct yields 0 next to the
// recorded failure.
unsigned Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Finds out by trying to take the lock. The temporary lives until the return expression is done,
// so held() is read first and the probe's own object is then gone. It also has to report a lock
// held by a transaction in this same process, which the rollback test relies on.
bool LockIsFree(const fs::path& lockFile) {
    return ExclusiveLockFile(lockFile, ExclusiveLockFile::Open::ExistingOnly).held();
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory.
// As a member, dir_ also outlives the locals of a test body, including open transactions.
class StudyArchiveCommitTest : public ::testing::Test {
protected:
    // These levels do not exist at first; a test that calls Begin straight away relies on it to
    // create them.
    fs::path Parent() const { return dir_ / "cache" / "scope" / "study"; }
    fs::path Final() const { return Parent() / "dicom"; }
    fs::path LockFile() const { return Parent() / "dicom.lock"; }
    test::TempDir dir_;
};

TEST_F(StudyArchiveCommitTest, CommitWritesAPrivateArchiveWithAnExactManifest) {
    const StudyArchiveRequest request = test::AbcHelloRequest();
    auto tx = StudyArchiveTransaction::Begin(Final(), request, 0);
    EXPECT_EQ(tx.StagingDirectory().parent_path(), Parent());
    EXPECT_THAT(tx.StagingDirectory().filename().string(), StartsWith("dicom.staging-"));
    EXPECT_TRUE(fs::is_empty(tx.StagingDirectory()));
    test::WriteInstances(tx.StagingDirectory(), request);
    tx.Commit();

    // The comparison is byte for byte: two-space indentation, keys in alphabetical order and no
    // newline after the last brace. The lengths 3 and 5 are those of "abc" and "hello", which
    // WriteInstances puts into the first two files.
    const std::string expected = std::string(R"({
  "instances": [
    {
      "byteLength": 3,
      "id": "i1",
      "sha256": ")") + test::kAbcSha256 +
                                 R"("
    },
    {
      "byteLength": 5,
      "id": "i2",
      "sha256": ")" + test::kHelloSha256 +
                                 R"("
    }
  ],
  "seriesInstanceUID": "1.2.840.1.2",
  "studyInstanceUID": "1.2.840.1",
  "version": "velk-study-archive.v2"
})";
    EXPECT_EQ(test::ReadFileText(Final() / "archive-manifest.json"), expected);
    EXPECT_EQ(test::ReadFileText(Final() / "i2.dcm"), "hello");
    // Only the archive and its lock file remain; the lock is free again.
    EXPECT_EQ(test::DirectoryNames(Parent()),
              (std::map<std::string, bool>{{"dicom", true}, {"dicom.lock", false}}));
    // Two instance files and the manifest; a leftover temporary manifest would make it four.
    EXPECT_EQ(test::DirectoryNames(Final()).size(), 3u);
    EXPECT_TRUE(LockIsFree(LockFile()));
    // Covers the intermediate directories too, since Begin had to create the whole chain below
    // dir_.
    for (const fs::path& dir : {dir_ / "cache", dir_ / "cache" / "scope", Parent(), Final()}) {
        EXPECT_EQ(Mode(dir), 0700u) << dir;
    }
    EXPECT_EQ(Mode(Final() / "archive-manifest.json"), 0600u);
    EXPECT_EQ(Mode(LockFile()), 0600u);
}

// Digests made as the files are staged, a file staged twice (a stream cut half-way, then
// downloaded again) and one never noted: the manifest holds what the files hold at the commit.
TEST_F(StudyArchiveCommitTest, DigestsNotedWhileStagingDescribeTheFilesAsCommitted) {
    const StudyArchiveRequest request{"1.2.840.1", "1.2.840.1.2", {"i1", "i2", "i3"}};
    auto tx = StudyArchiveTransaction::Begin(Final(), request, 0);
    const fs::path staging = tx.StagingDirectory();
    // The first note for i1 covers content that is replaced below. If its digest were kept, the
    // manifest would describe "half a stream" while the file holds "abc".
    test::WriteFileText(StudyArchiveInstancePath(staging, "i1"), "half a stream");
    tx.NoteInstanceStaged("i1");
    test::WriteFileText(StudyArchiveInstancePath(staging, "i2"), "hello");
    tx.NoteInstanceStaged("i2");
    test::WriteFileText(StudyArchiveInstancePath(staging, "i1"), "abc");
    tx.NoteInstanceStaged("i1");
    // No note follows, so the commit has to get this digest from the file itself.
    test::WriteFileText(StudyArchiveInstancePath(staging, "i3"), "never noted");
    tx.Commit();

    const std::optional<StudyArchiveContents> contents =
        ReadStudyArchiveContents(Final(), request.studyInstanceUID);
    // Has to be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(contents.has_value());
    EXPECT_EQ(contents->sha256s[0], test::kAbcSha256);
    EXPECT_EQ(contents->sha256s[1], test::kHelloSha256);
    // There is no constant for this text, so the expected digest is computed from the published
    // file.
    EXPECT_EQ(contents->sha256s[2], ComputeArchiveInstanceSha256(Final() / "i3.dcm"));
    EXPECT_TRUE(StudyArchiveDigestsMatch(*contents));
}

TEST_F(StudyArchiveCommitTest, ManifestKeepsNonAsciiTextAsUtf8) {
    test::CommitArchive(Final(), {"1.2.\xc3\xbc", "1.2.3", {"a"}});
    EXPECT_THAT(test::ReadFileText(Final() / "archive-manifest.json"),
                HasSubstr("\"studyInstanceUID\": \"1.2.\xc3\xbc\""));
}

TEST_F(StudyArchiveCommitTest, CommitReplacesThePreviousArchiveCompletely) {
    test::CommitArchive(Final(), {"1.2", "1.2.3", {"old1", "old2"}});
    auto tx = StudyArchiveTransaction::Begin(Final(), {"1.2", "1.2.4", {"new"}}, 0);
    test::WriteInstances(tx.StagingDirectory(), {"1.2", "1.2.4", {"new"}});
    // Not named in the request, yet expected in the final directory: a commit publishes the
    // staging directory as a whole and does not pick out the listed instances.
    test::WriteFileText(tx.StagingDirectory() / "unnamed.txt", "carried along");
    tx.Commit();
    EXPECT_EQ(test::DirectoryNames(Final()),
              (std::map<std::string, bool>{
                  {"archive-manifest.json", false}, {"new.dcm", false}, {"unnamed.txt", false}}));
    // The two names are the archive and its lock file.
    EXPECT_EQ(test::DirectoryNames(Parent()).size(), 2u);  // no replaced sibling is left
}

TEST_F(StudyArchiveCommitTest, CommittingTwiceIsAMisuse) {
    auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
    test::WriteInstances(tx.StagingDirectory(), test::AbcHelloRequest());
    tx.Commit();
    // A std::logic_error, unlike the std::runtime_error of failed file operations, so callers can
    // tell misuse from a disk problem. The refused call must not disturb the archive already
    // published.
    EXPECT_THAT([&] { tx.Commit(); }, ThrowsMessage<std::logic_error>(
                                          StrEq("Study archive transaction is already committed")));
    EXPECT_TRUE(fs::exists(Final() / "archive-manifest.json"));
}

// The seal is the commit's first half: the manifest is written in staging and nothing is
// published until the commit, which then writes it no second time; unsealed, it rolls back.
TEST_F(StudyArchiveCommitTest, ASealPublishesNothingUntilTheCommit) {
    const StudyArchiveRequest request = test::AbcHelloRequest();
    fs::path staging;
    {
        // The inner scope destroys a transaction that is sealed but not committed, to show that
        // sealing alone does not stop the rollback.
        auto tx = StudyArchiveTransaction::Begin(Final(), request, 0);
        staging = tx.StagingDirectory();
        test::WriteInstances(staging, request);
        tx.Seal();
        EXPECT_TRUE(fs::exists(staging / "archive-manifest.json"));
        EXPECT_FALSE(fs::exists(Final()));
    }
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(Final()));

    auto tx = StudyArchiveTransaction::Begin(Final(), request, 0);
    test::WriteInstances(tx.StagingDirectory(), request);
    tx.Seal();
    const std::string sealed = test::ReadFileText(tx.StagingDirectory() / "archive-manifest.json");
    // Sealing again before the commit is allowed and must leave the manifest text as it was; after
    // the commit the same call throws.
    tx.Seal();
    tx.Commit();
    EXPECT_EQ(test::ReadFileText(Final() / "archive-manifest.json"), sealed);
    EXPECT_EQ(LoadCompletedStudyArchive(Final(), request.studyInstanceUID,
                                        request.seriesInstanceUID, request.instanceIds)
                  .size(),
              2u);
    EXPECT_THAT([&] { tx.Seal(); }, ThrowsMessage<std::logic_error>(
                                        StrEq("Study archive transaction is already committed")));
}

TEST_F(StudyArchiveCommitTest, DestructionWithoutCommitRollsBack) {
    fs::path staging;
    {
        auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
        staging = tx.StagingDirectory();
        test::WriteInstances(staging, test::AbcHelloRequest());
        // Shows that the lock is really held during the transaction; without this, the check after
        // the scope would pass even if no lock had ever been taken.
        EXPECT_FALSE(LockIsFree(LockFile()));
    }
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(Final()));
    EXPECT_TRUE(LockIsFree(LockFile()));
}

TEST_F(StudyArchiveCommitTest, AMovedFromTransactionLeavesTheStagingAlone) {
    std::optional<StudyArchiveTransaction> first(
        StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0));
    StudyArchiveTransaction second(std::move(*first));
    // The optional lets the moved-from object be destroyed while second is still in use; as a
    // plain local it would outlive second. Its destructor must neither delete the staging
    // directory nor release the lock, as both now belong to second.
    first.reset();
    EXPECT_TRUE(fs::is_directory(second.StagingDirectory()));
    EXPECT_FALSE(LockIsFree(LockFile()));
    test::WriteInstances(second.StagingDirectory(), test::AbcHelloRequest());
    second.Commit();
    EXPECT_TRUE(fs::exists(Final() / "i1.dcm"));
}

TEST_F(StudyArchiveCommitTest, MissingOrEmptyInstancesKeepThePreviousArchive) {
    test::CommitArchive(Final(), {"1.2", "1.2.3", {"kept"}});
    const std::string before = test::ReadFileText(Final() / "archive-manifest.json");
    struct Case {
        const char* name;
        void (*damage)(const fs::path& file);
    };
    // All three kinds of damage must give the same message. The directory case shows that a path
    // which merely exists under the right name is not enough.
    const Case cases[] = {
        {"missing", [](const fs::path& file) { fs::remove(file); }},
        {"empty", [](const fs::path& file) { test::WriteFileText(file, ""); }},
        {"directory",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         }},
    };
    for (const Case& c : cases) {
        fs::path staging;
        {
            auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
            staging = tx.StagingDirectory();
            test::WriteInstances(staging, test::AbcHelloRequest());
            // Damages the second instance and leaves the first intact, so the commit has to look
            // beyond the first file and name the right one.
            c.damage(staging / "i2.dcm");
            EXPECT_THAT([&] { tx.Commit(); }, ThrowsMessage<std::runtime_error>(StrEq(
                                                  "Study archive instance is missing or empty: " +
                                                  (staging / "i2.dcm").string())))
                << c.name;
        }
        // Checked after the scope, when the destructor has run, because the rollback may happen
        // there and not in the failing Commit.
        EXPECT_FALSE(fs::exists(staging)) << c.name;
        EXPECT_EQ(test::ReadFileText(Final() / "archive-manifest.json"), before) << c.name;
        EXPECT_TRUE(fs::exists(Final() / "kept.dcm")) << c.name;
    }
}

TEST_F(StudyArchiveCommitTest, ManifestFailuresThrowTheirTexts) {
    struct Case {
        void (*plant)(const fs::path& staging);
        std::string text;   // the temporary path goes between the two parts where named
        std::string cause;  // the system's words, after the path
    };
    // Each plant stops a different step. A directory at the temporary path fails the open; a link
    // to /dev/full opens but fails the write; a non-empty directory at the manifest's own path
    // fails the rename onto it.
    const Case cases[] = {
        {[](const fs::path& s) { fs::create_directory(s / "archive-manifest.json.tmp"); },
         "Cannot create study archive manifest: ", "Is a directory"},
        // A device that is always full.
        {[](const fs::path& s) {
             fs::create_symlink("/dev/full", s / "archive-manifest.json.tmp");
         },
         "Cannot write study archive manifest: ", "No space left on device"},
        {[](const fs::path& s) {
             test::WriteFileText(s / "archive-manifest.json" / "occupied", "x");
         },
         "Cannot finalize study archive manifest: Is a directory", ""},
    };
    for (const Case& c : cases) {
        auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
        test::WriteInstances(tx.StagingDirectory(), test::AbcHelloRequest());
        c.plant(tx.StagingDirectory());
        // The first case, for example, becomes "Cannot create study archive manifest: ", then the
        // staging path with /archive-manifest.json.tmp, then ": Is a directory". The rename case
        // names no path, so its text is already complete.
        const std::string text =
            c.cause.empty()
                ? c.text
                : c.text + (tx.StagingDirectory() / "archive-manifest.json.tmp").string() + ": " +
                      c.cause;
        EXPECT_THAT([&] { tx.Commit(); }, ThrowsMessage<std::runtime_error>(StrEq(text)));
        EXPECT_FALSE(fs::exists(Final()));
    }
}

TEST_F(StudyArchiveCommitTest, PromotionFailureLeavesNoArchive) {
    // A dangling link is no existing archive, and a directory cannot be renamed onto it.
    fs::create_directories(Parent());
    // An existence check follows the link and finds nothing, whereas rename acts on the link
    // itself and refuses to put a directory over a non-directory.
    fs::create_symlink(dir_ / "nowhere", Final());
    auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
    test::WriteInstances(tx.StagingDirectory(), test::AbcHelloRequest());
    EXPECT_THAT([&] { tx.Commit(); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot promote completed study archive: Not a directory")));
}

TEST_F(StudyArchiveCommitTest, ASwapThatFailsKeepsThePreviousArchive) {
    test::CommitArchive(Final(), {"1.2", "1.2.3", {"kept"}});
    // Setting the flag needs privileges and file system support, hence the skip. The object must
    // be gone before dir_ is cleaned up, or the pinned directory could not be deleted; as a local
    // of the test body it is destroyed before the fixture.
    test::ImmutableFile pinned(
        Final());  // the final directory can then be neither moved nor swapped
    if (!pinned.ok()) GTEST_SKIP() << "the file system refuses the immutable flag";
    fs::path staging;
    {
        auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
        staging = tx.StagingDirectory();
        test::WriteInstances(staging, test::AbcHelloRequest());
        EXPECT_THAT([&] { tx.Commit(); },
                    ThrowsMessage<std::runtime_error>(
                        StrEq("Cannot promote completed study archive: Operation not permitted")));
    }
    EXPECT_FALSE(fs::exists(staging));
    // The content is "abc" because WriteInstances gives that text to the first instance, whatever
    // its identifier.
    EXPECT_EQ(test::ReadFileText(Final() / "kept.dcm"), "abc");
}

TEST_F(StudyArchiveCommitTest, WithoutTheSwapTheOldArchiveMovesAsideAndIsRemoved) {
    test::CommitArchive(Final(), {"1.2", "1.2.3", {"old"}});
    test::ExpectInChildWithoutRenameExchange([&] {
        // First proves that the filter works in this child. Otherwise the commit below could take
        // the swap path and the test would pass without reaching the move-aside code.
        errno = 0;
        EXPECT_NE(
            ::renameat2(AT_FDCWD, Final().c_str(), AT_FDCWD, Final().c_str(), RENAME_EXCHANGE), 0);
        EXPECT_EQ(errno, EINVAL);
        test::CommitArchive(Final(), {"1.2", "1.2.4", {"new"}});
        EXPECT_EQ(
            test::DirectoryNames(Final()),
            (std::map<std::string, bool>{{"archive-manifest.json", false}, {"new.dcm", false}}));
        EXPECT_EQ(test::DirectoryNames(Parent()).size(), 2u);  // no replaced sibling is left
    });
}

// Sibling names grow by the clock's digits and the count: a final name that leaves the
// staging name exactly at the 255-byte limit makes the longer quarantine name too long.
TEST_F(StudyArchiveCommitTest, WithoutTheSwapAQuarantineFailureKeepsThePreviousArchive) {
    test::ExpectInChildWithoutRenameExchange([&] {
        fs::create_directories(dir_ / "probe");
        // Draws one sibling name to learn how many digits the clock part has and where the count
        // stands. No sibling name may be drawn between this and Begin, since the length below is
        // computed for the very next count.
        const std::string probe = MakeUniqueSiblingPath(dir_ / "probe" / "x", kStagingInfix)
                                      .filename()
                                      .string();  // x.staging-<ns>-<n>
        const std::size_t dash = probe.rfind('-');
        const std::size_t clockDigits = dash - (1 + kStagingInfix.size());
        const std::uint64_t nextCount = std::stoull(probe.substr(dash + 1)) + 1;
        // With the nine characters of ".staging-", 19 clock digits and a next count of 2, this
        // gives 255 - 9 - 19 - 1 - 1 = 225. Using the next count matters when it gains a digit, as
        // from 9 to 10.
        const std::size_t finalLength =
            255 - kStagingInfix.size() - clockDigits - 1 - std::to_string(nextCount).size();
        const fs::path finalDir = dir_ / std::string(finalLength, 'f');
        fs::create_directories(finalDir);
        test::WriteFileText(finalDir / "previous.dcm", "previous");

        fs::path staging;
        {
            auto tx = StudyArchiveTransaction::Begin(finalDir, test::AbcHelloRequest(), 0);
            staging = tx.StagingDirectory();
            // Guards the arithmetic above: with a shorter staging name the quarantine name might
            // still fit, and the expected failure would not occur.
            ASSERT_EQ(staging.filename().string().size(), 255u);
            test::WriteInstances(staging, test::AbcHelloRequest());
            EXPECT_THAT([&] { tx.Commit(); },
                        ThrowsMessage<std::runtime_error>(
                            StrEq("Cannot quarantine previous study archive: File name too long")));
        }
        EXPECT_FALSE(fs::exists(staging));
        EXPECT_EQ(test::ReadFileText(finalDir / "previous.dcm"), "previous");
    });
}

TEST_F(StudyArchiveCommitTest, BeginFailuresThrowTheirTexts) {
    EXPECT_THAT(
        [&] {
            StudyArchiveTransaction::Begin(Final(), {"1.2", "", {"a"}}, 0);
        },
        ThrowsMessage<std::invalid_argument>(
            StrEq("Study archive requires a Series Instance UID")));
    // None of the three has a last component: an empty path, the root, and a path ending in a
    // slash, whose filename() is empty. Lock and staging names are built from that component.
    for (const fs::path& invalid : {fs::path(), fs::path("/"), Parent() / "dicom/"}) {
        EXPECT_THAT(
            [&] { StudyArchiveTransaction::Begin(invalid, test::AbcHelloRequest(), 0); },
            ThrowsMessage<std::invalid_argument>(StrEq("Study archive final directory is invalid")))
            << invalid;
    }
    test::WriteFileText(dir_ / "file", "not a directory");
    EXPECT_THAT(
        [&] {
            StudyArchiveTransaction::Begin(dir_ / "file" / "dicom", test::AbcHelloRequest(), 0);
        },
        ThrowsMessage<std::runtime_error>(
            StrEq("Cannot create study archive parent directory: Not a directory")));
    EXPECT_THAT([&] { StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), -1); },
                ThrowsMessage<std::invalid_argument>(
                    StrEq("Study archive lock timeout cannot be negative")));
    // Error 21 is EISDIR on Linux. The directory stays in place and would block later attempts to
    // lock Final() in this test, so this case comes last.
    fs::create_directories(LockFile());  // a lock "file" that cannot be opened for writing
    EXPECT_THAT([&] { StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot acquire study archive lock (system error 21)")));
}

TEST_F(StudyArchiveCommitTest, StagingFailureReleasesTheLock) {
    // Room for the final name and its lock file, not for the staging name.
    const fs::path finalDir = dir_ / std::string(240, 's');
    EXPECT_THAT([&] { StudyArchiveTransaction::Begin(finalDir, test::AbcHelloRequest(), 0); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot create study archive staging directory: File name too long")));
    fs::path lockFile = finalDir;
    // Appends to the last component; the / operator would name a file inside the directory
    // instead.
    lockFile += ".lock";
    EXPECT_TRUE(LockIsFree(lockFile));
}

TEST(ComputeArchiveInstanceSha256Test, HashesAndNamesTheFailedStep) {
    test::TempDir dir;
    test::WriteFileText(dir / "abc.dcm", "abc");
    EXPECT_EQ(ComputeArchiveInstanceSha256(dir / "abc.dcm"), test::kAbcSha256);
    EXPECT_THAT(
        [&] { ComputeArchiveInstanceSha256(dir / "missing.dcm"); },
        ThrowsMessage<std::runtime_error>(StrEq("Cannot open study archive instance for hashing: " +
                                                (dir / "missing.dcm").string())));
    // On Linux a directory can be opened for reading, but read then fails, which separates this
    // message from the one for a failed open.
    fs::create_directory(dir / "folder.dcm");  // opens, but reading fails
    EXPECT_THAT([&] { ComputeArchiveInstanceSha256(dir / "folder.dcm"); },
                ThrowsMessage<std::runtime_error>(
                    StrEq("Cannot read study archive instance: " + (dir / "folder.dcm").string())));
}

// Many files hashed on several threads: each digest stays at its file's place, and a file that
// cannot be hashed fails the whole call with its own error.
TEST(ComputeArchiveInstanceSha256Test, HashesManyFilesInTheirOrder) {
    test::TempDir dir;
    std::vector<fs::path> files;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        files.push_back(dir / ("instance-" + std::to_string(i) + ".dcm"));
        // Length and letter both vary, so no two files are alike: files 0 and 26 both hold 'a',
        // but 1000 and 1026 of them. A digest at the wrong place therefore shows up in the
        // comparison.
        test::WriteFileText(files.back(), std::string(1000 + i, static_cast<char>('a' + i % 26)));
        // The single-file function, checked against a known digest in the test above, serves as
        // the reference for the threaded one.
        expected.push_back(ComputeArchiveInstanceSha256(files.back()));
    }
    EXPECT_EQ(ComputeArchiveInstanceSha256s(files), expected);
    EXPECT_TRUE(ComputeArchiveInstanceSha256s({}).empty());
    // One bad path among 40, away from both ends, so the error has to come out of the middle of
    // the work and still name this file.
    files[23] = dir / "missing.dcm";
    EXPECT_THAT([&] { ComputeArchiveInstanceSha256s(files); },
                ThrowsMessage<std::runtime_error>(StrEq(
                    "Cannot open study archive instance for hashing: " + files[23].string())));
}

}  // namespace
}  // namespace velk
