#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "StudyArchiveFixtures.h"
#include "core/ExclusiveLockFile.h"
#include "storage/FindReusableStudyArchive.h"
#include "storage/StudyArchiveSiblings.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

constexpr char kTimedOut[] = "Timed out waiting for another study archive writer";

class StudyArchiveLockTest : public ::testing::Test {
protected:
    fs::path Final() const { return dir_ / "study" / "dicom"; }
    test::TempDir dir_;
};

TEST_F(StudyArchiveLockTest, ASecondWriterInAnotherThreadWaitsOrTimesOut) {
    std::optional<StudyArchiveTransaction> first(
        StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0));
    for (const std::int64_t timeoutMs : {0, 30}) {
        std::thread other([&] {
            EXPECT_THAT(
                [&] {
                    StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), timeoutMs);
                },
                ThrowsMessage<std::runtime_error>(StrEq(kTimedOut)));
        });
        other.join();
    }
    // A writer with time to spare gets the lock once the first one commits, and finds the
    // finished archive, which is how a download gives up on work done meanwhile.
    std::atomic<bool> started{false};
    bool foundFinished = false;
    std::thread waiter([&] {
        started = true;
        auto second = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 30000);
        foundFinished = !FindReusableStudyArchive(Final(), test::AbcHelloRequest()).empty();
    });
    while (!started) std::this_thread::yield();
    test::WriteInstances(first->StagingDirectory(), test::AbcHelloRequest());
    first->Commit();
    waiter.join();
    EXPECT_TRUE(foundFinished);
    EXPECT_EQ(test::DirectoryNames(Final().parent_path()).size(), 2u);  // archive and lock file
}

TEST_F(StudyArchiveLockTest, DifferentArchivesDoNotExcludeEachOther) {
    auto first = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
    EXPECT_NO_THROW(
        StudyArchiveTransaction::Begin(dir_ / "study" / "other", test::AbcHelloRequest(), 0));
}

// A child process that begins a transaction, writes part of its staging directory and
// then waits to be killed: a download that crashed while holding the lock.
class CrashingWriter {
public:
    explicit CrashingWriter(const fs::path& finalDir) {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            try {
                auto tx = StudyArchiveTransaction::Begin(finalDir, test::AbcHelloRequest(), 0);
                test::WriteFileText(tx.StagingDirectory() / "i1.dcm", "abc");
                const char ok = 'y';
                (void)!::write(ready[1], &ok, 1);
                for (;;) ::pause();
            } catch (...) {
                ::_exit(1);
            }
        }
        ::close(ready[1]);
        char answer = 0;
        ready_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~CrashingWriter() { Kill(); }
    bool ready() const { return ready_; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

TEST_F(StudyArchiveLockTest, AWriterInAnotherProcessExcludesUsUntilItDies) {
    fs::create_directories(Final().parent_path());
    CrashingWriter child(Final());
    ASSERT_TRUE(child.ready());
    EXPECT_THAT([&] { StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 50); },
                ThrowsMessage<std::runtime_error>(StrEq(kTimedOut)));
    child.Kill();
    EXPECT_NO_THROW(StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0));
}

TEST_F(StudyArchiveLockTest, LeftoversOfACrashedRunAreRemovedOnceTheLockIsHeld) {
    const fs::path parent = Final().parent_path();
    fs::create_directories(parent);
    {
        CrashingWriter child(Final());
        ASSERT_TRUE(child.ready());
    }
    // A crash between the two renames of a commit leaves the old archive under its
    // quarantine name; names that only share the prefix belong to someone else.
    test::WriteFileText(parent / "dicom.replaced--42-7" / "old.dcm", "old");
    fs::create_directories(parent / "dicom.staging-notours");
    fs::create_directories(parent / "dicom.staging-1-2-3");
    fs::create_directories(parent / "dicomx.staging-1-2");
    fs::create_directories(parent / "other.staging-1-2");
    ASSERT_EQ(test::DirectoryNames(parent).size(), 7u);  // with the child's staging and lock

    auto tx = StudyArchiveTransaction::Begin(Final(), test::AbcHelloRequest(), 0);
    auto names = test::DirectoryNames(parent);
    names.erase(tx.StagingDirectory().filename().string());
    EXPECT_EQ(names, (std::map<std::string, bool>{{"dicom.lock", false},
                                                  {"dicom.staging-1-2-3", true},
                                                  {"dicom.staging-notours", true},
                                                  {"dicomx.staging-1-2", true},
                                                  {"other.staging-1-2", true}}));
}

// A commit killed between moving the old archive aside and moving the new one in leaves the
// study's only copy under its quarantine name; the next writer puts it back when it verifies.
TEST_F(StudyArchiveLockTest, AnArchiveLeftAsideIsRestoredWhenNoArchiveIsInPlace) {
    struct Case {
        const char* name;
        const char* asideStudy;     // the Study Instance UID of the archive left aside
        bool damaged;               // one of its files no longer matches the manifest
        bool finalPresent;          // a newer archive is in place already
        const char* expectedFinal;  // the instance file that the final directory then holds
    };
    const Case cases[] = {
        {"complete", "1.2.840.1", false, false, "aside.dcm"},
        {"damaged", "1.2.840.1", true, false, nullptr},
        {"another study", "9.9", false, false, nullptr},
        {"final in place", "1.2.840.1", false, true, "current.dcm"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        const fs::path finalDir = dir / "study" / "dicom";
        const fs::path aside = dir / "study" / "dicom.replaced-77-3";
        test::CommitArchive(dir / "source", {c.asideStudy, "1.2.3", {"aside"}});
        fs::create_directories(finalDir.parent_path());
        fs::rename(dir / "source", aside);
        if (c.damaged) test::WriteFileText(aside / "aside.dcm", "abC");
        if (c.finalPresent) test::CommitArchive(finalDir, {"1.2.840.1", "1.2.3", {"current"}});

        { auto tx = StudyArchiveTransaction::Begin(finalDir, test::AbcHelloRequest(), 0); }
        EXPECT_FALSE(fs::exists(aside)) << c.name;
        if (c.expectedFinal == nullptr) {
            EXPECT_FALSE(fs::exists(finalDir)) << c.name;
            continue;
        }
        const std::string kept = fs::path(c.expectedFinal).stem().string();
        EXPECT_EQ(FindReusableStudyArchive(finalDir, {"1.2.840.1", "1.2.3", {kept}}).size(), 1u)
            << c.name;
        EXPECT_EQ(test::DirectoryNames(finalDir.parent_path()).size(), 2u) << c.name;
    }
}

// A reader that reuses the archive begins no transaction, so it tidies what a writer killed
// between putting its archive in place and removing the old one left beside it; never while a
// writer holds the lock, and never by making a lock file.
TEST_F(StudyArchiveLockTest, AReaderTidiesWhatAKilledWriterLeftBesideAWholeArchive) {
    const fs::path parent = Final().parent_path();
    test::CommitArchive(Final(), test::AbcHelloRequest());
    const auto plantLeftovers = [&] {
        test::WriteFileText(parent / "dicom.staging-5-1" / "i1.dcm", "old");
        test::WriteFileText(parent / "dicom.staging-5-1" / "archive-manifest.json", "{}");
        test::WriteFileText(parent / "dicom.replaced-6-2" / "i2.dcm", "older");
    };
    const std::map<std::string, bool> tidy{
        {"dicom", true}, {"dicom.lock", false}, {"dicom.staging-notours", true}};
    plantLeftovers();
    fs::create_directories(parent / "dicom.staging-notours");

    {
        const ExclusiveLockFile writer(parent / "dicom.lock",
                                       ExclusiveLockFile::Open::ExistingOnly);
        ASSERT_TRUE(writer.held());
        TidyAbandonedStudyArchiveSiblings(Final(), "1.2.840.1");
        EXPECT_EQ(test::DirectoryNames(parent).size(), 5u) << "a live writer's siblings stay";
    }
    TidyAbandonedStudyArchiveSiblings(Final(), "1.2.840.1");
    EXPECT_EQ(test::DirectoryNames(parent), tidy);
    EXPECT_EQ(FindReusableStudyArchive(Final(), test::AbcHelloRequest()).size(), 2u);

    fs::remove(parent / "dicom.lock");
    plantLeftovers();
    TidyAbandonedStudyArchiveSiblings(Final(), "1.2.840.1");
    EXPECT_FALSE(fs::exists(parent / "dicom.lock")) << "no lock file is made";
    EXPECT_EQ(test::DirectoryNames(parent).size(), 4u);
    TidyAbandonedStudyArchiveSiblings(dir_ / "nowhere" / "dicom", "1.2.840.1");
    EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

}  // namespace
}  // namespace velk
