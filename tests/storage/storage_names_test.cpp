/*
 * Pins the mapping from study identifiers to directory names and the SHA-256 of whole files, both
 * by fixed expected values.
 */
#include <gtest/gtest.h>

#include "storage/FileDigest.h"
#include "storage/StudyArchiveDirectoryName.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

// Bytes outside letters, digits, '.', '-' and '_' become '_' and two upper-case hex digits, so a
// space (0x20) gives "_20" and a two-byte character gives two escapes. "." and ".." get a leading
// '_' because they would otherwise name existing directories.
TEST(StudyArchiveDirectoryNameTest, KeepsUidsAndEscapesEverythingElse) {
    const std::pair<std::string, std::string> cases[] = {
        {"1.2.840.10008", "1.2.840.10008"},
        {".", "_."},
        {"..", "_.."},
        {"", "unknown-study"},
        {"a b", "a_20b"},
        {"../etc", ".._2Fetc"},
        {"a\\b", "a_5Cb"},
        {"\xc3\xa9", "_C3_A9"},
        {"A-z_9.", "A-z_9."},
    };
    for (const auto& [uid, name] : cases) EXPECT_EQ(StudyArchiveDirectoryName(uid), name) << uid;
}

TEST(FileDigestTest, HashesFilesAcrossBlockBoundaries) {
    test::TempDir dir;
    test::WriteFileText(dir / "empty", "");
    EXPECT_EQ(Sha256HexOfFile(dir / "empty").hex,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    test::WriteFileText(dir / "abc", "abc");
    EXPECT_EQ(Sha256HexOfFile(dir / "abc").hex,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // One million 'a' spans many 64 KiB reads.
    test::WriteFileText(dir / "million", std::string(1000000, 'a'));
    EXPECT_EQ(Sha256HexOfFile(dir / "million").hex,
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // A failure is returned as a value here, not thrown.
    EXPECT_EQ(Sha256HexOfFile(dir / "missing").failure, DigestFailure::Open);
}

}  // namespace
}  // namespace velk
