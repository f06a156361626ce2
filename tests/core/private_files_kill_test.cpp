/*
 * Has versioned writes of one file go through the kill-trial helper and reads the file back,
 * accepting it only when its version line and payload belong together.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/PrivateFiles.h"
#include "testsupport/AtomicFileKillTrials.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

constexpr char kVersionLine[] = "version ";

std::optional<std::uint64_t> ReadVersion(const std::filesystem::path& path) {
    const std::string text = test::ReadFileText(path);
    const std::size_t lineEnd = text.find('\n');
    // A missing newline has to be caught here, since lineEnd + 1 would wrap round to 0 below.
    if (!text.starts_with(kVersionLine) || lineEnd == std::string::npos) return std::nullopt;
    // The array size counts the closing null, so 9 - 1 skips the 8 characters of the prefix;
    // stoull then stops at the newline.
    const std::uint64_t version = std::stoull(text.substr(sizeof(kVersionLine) - 1));
    // The expected payload is made from the version just read and compared with the whole rest of
    // the text, so a cut or extra tail gives no version.
    if (text.compare(lineEnd + 1, std::string::npos, test::KillTrialPayload(version)) != 0) {
        return std::nullopt;
    }
    return version;
}

TEST(PrivateFilesKillTest, AWriterKilledAnywhereLeavesAWholeFileAndNoTemporaryAfterTheNextWrite) {
    test::TempDir dir;
    const std::filesystem::path target = dir / "queue.json";
    test::RunAtomicFileKillTrials(
        "private file write", target,
        [&](std::uint64_t version) {
            std::error_code ec;
            return WritePrivateFileAtomically(
                target,
                kVersionLine + std::to_string(version) + "\n" + test::KillTrialPayload(version),
                ec);
        },
        [&] { return ReadVersion(target); });
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask takes in the set-id and sticky bits too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace velk
