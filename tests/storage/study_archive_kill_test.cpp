/*
 * Gives RunKillTrials a set of hooks that write, recover, read and list one study archive, to
 * check that a killed writer leaves either the old version or the new one complete. Each version
 * number determines the exact bytes of three instance files, so the number can be read back from
 * the files and a mixture of two versions is detected. The suite runs once with the directory swap
 * available and once with it refused, where the archive may be absent until the next writer
 * recovers it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NoRenameExchange.h"
#include "StudyArchiveFixtures.h"
#include "storage/FindReusableStudyArchive.h"
#include "testsupport/KillTrials.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

const StudyArchiveRequest kRequest{"1.2.840.7", "1.2.840.7.1", {"i0", "i1", "i2"}};
constexpr std::size_t kInstanceBytes = 256 * 1024;

// An instance file of one version: its header line names both, the rest pads it.
std::string InstanceText(std::uint64_t version, std::size_t index) {
    std::string text =
        "version " + std::to_string(version) + " instance " + std::to_string(index) + "\n";
    // Every file has the same length, so two versions differ in their bytes and never in their
    // size. Versions 26 apart share a padding letter, and then only the header tells them apart.
    text.resize(kInstanceBytes, static_cast<char>('a' + version % 26));
    return text;
}

void WriteVersion(const fs::path& staging, std::uint64_t version) {
    for (std::size_t i = 0; i < kRequest.instanceIds.size(); ++i) {
        test::WriteFileText(StudyArchiveInstancePath(staging, kRequest.instanceIds[i]),
                            InstanceText(version, i));
    }
}

// The version whose files the paths hold, when all of them belong to the same one.
std::optional<std::uint64_t> VersionOf(const std::vector<std::string>& paths) {
    if (paths.size() != kRequest.instanceIds.size()) return std::nullopt;
    const std::string first = test::ReadFileText(paths[0]);
    // For "version 12 instance 0" the substring starts at "12", and stoull stops at the following
    // space.
    const std::uint64_t version = std::stoull(first.substr(first.find(' ') + 1));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Compares whole files, so a short or partly written one counts as a mismatch. The index
        // must agree too, so the paths have to come in request order.
        if (test::ReadFileText(paths[i]) != InstanceText(version, i)) return std::nullopt;
    }
    return version;
}

struct Mode {
    const char* name;
    bool refuseSwap;  // the child's file system cannot swap two directories
};

class StudyArchiveKillTest : public ::testing::TestWithParam<Mode> {};

TEST_P(StudyArchiveKillTest, AWriterKilledAnywhereLeavesTheOldOrTheNewArchiveWhole) {
    test::TempDir dir;
    const fs::path finalDir = dir / "study" / "dicom";
    int readersFoundNone = 0;  // a reader looked while no archive was in place
    test::KillTrialHooks hooks;
    if (GetParam().refuseSwap) hooks.childSetup = test::RefuseRenameExchange;
    hooks.write = [&](std::uint64_t version, test::WriterProgress& progress) {
        // A transaction stages its files first and makes them visible only in Commit. The flag
        // brackets Commit alone, which separates a kill during publishing from one during staging.
        auto tx = StudyArchiveTransaction::Begin(finalDir, kRequest, 1000);
        WriteVersion(tx.StagingDirectory(), version);
        progress.publishing = true;
        tx.Commit();
        progress.publishing = false;
    };
    hooks.recoverAndRead = [&]() -> std::optional<std::uint64_t> {
        // Look before recovery runs, since Begin may put an archive back and hide the gap being
        // counted.
        const std::vector<std::string> seen = FindReusableStudyArchive(finalDir, kRequest);
        if (seen.empty()) ++readersFoundNone;
        // The next writer's recovery, under the lock that the dead writer no longer holds.
        { auto tx = StudyArchiveTransaction::Begin(finalDir, kRequest, 0); }
        const std::optional<std::uint64_t> version =
            VersionOf(FindReusableStudyArchive(finalDir, kRequest));
        if (!seen.empty() && VersionOf(seen) != version) return std::nullopt;
        return version;
    };
    hooks.writeAsTest = [&](std::uint64_t version) {
        auto tx = StudyArchiveTransaction::Begin(finalDir, kRequest, 0);
        WriteVersion(tx.StagingDirectory(), version);
        tx.Commit();
    };
    hooks.leftovers = [&] {
        std::vector<std::string> names;
        // Only the archive and its lock file may remain, so an abandoned staging or set-aside
        // directory is reported by name.
        for (const auto& [name, isDirectory] : test::DirectoryNames(finalDir.parent_path())) {
            if (name != "dicom" && name != "dicom.lock") names.push_back(name);
        }
        return names;
    };
    test::RunKillTrials(std::string("study archive commit, ") + GetParam().name, 50,
                        std::chrono::milliseconds(30), hooks);
    std::cout << "[kill trials] " << GetParam().name << ": a reader found no archive after "
              << readersFoundNone << " kills, each restored by the next writer" << std::endl;
    // Without the swap, the old archive is moved away before the new one moves in, so a gap is
    // legitimate and its count is only printed.
    if (!GetParam().refuseSwap) {
        EXPECT_EQ(readersFoundNone, 0) << "the swap leaves no moment without an archive";
    }
}

INSTANTIATE_TEST_SUITE_P(Renames, StudyArchiveKillTest,
                         ::testing::Values(Mode{"swap", false}, Mode{"move aside", true}),
                         [](const auto& info) {
                             // The name field cannot serve here, because test name suffixes may
                             // not contain the space in "move aside".
                             return std::string(info.param.refuseSwap ? "MoveAside" : "Swap");
                         });

}  // namespace
}  // namespace velk
