/*
 * Kills a process in the middle of JSON store writes, again and again, and checks that the target
 * holds a whole store. The trial helper calls the write with a version and reads the version back;
 * the payload is derived from the version, which ties the two together.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "reading/ProfileStore.h"
#include "testsupport/AtomicFileKillTrials.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

// Gives nothing unless the file parses, has an unsigned version and a payload.
std::optional<std::uint64_t> ReadVersion(const std::filesystem::path& path) {
    const std::optional<nlohmann::json> store = ReadJsonFile(path);
    if (!store || !store->is_object() || !store->contains("version") ||
        !(*store)["version"].is_number_unsigned() || !store->contains("payload")) {
        return std::nullopt;
    }
    const auto version = (*store)["version"].get<std::uint64_t>();
    // A payload from another version would mean a mixed store, so it counts as unreadable.
    if ((*store)["payload"] != test::KillTrialPayload(version)) return std::nullopt;
    return version;
}

TEST(ProfileStoreKillTest, AWriterKilledAnywhereLeavesAWholeStoreAndNoTemporaryAfterTheNextWrite) {
    test::TempDir dir;
    const std::filesystem::path target = dir / "measurements" / "1.2.840.json";
    test::RunAtomicFileKillTrials(
        "JSON store write", target,
        [&](std::uint64_t version) {
            return WriteJsonFile(
                target, {{"version", version}, {"payload", test::KillTrialPayload(version)}});
        },
        [&] { return ReadVersion(target); });
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask includes the special bits, so the mode is exactly 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace velk
