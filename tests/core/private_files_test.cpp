/*
 * Makes WritePrivateFileAtomically fail in two ways, checks that the directory is as it was, and
 * then lets a write succeed.
 */
#include "core/PrivateFiles.h"

#include <gtest/gtest.h>

#include "testsupport/TempDir.h"

namespace velk {
namespace {

TEST(WritePrivateFileAtomically, FailureKeepsTheOldStateAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    std::error_code ec;
    // The parent folder does not exist, and the count below shows that it is not created.
    EXPECT_FALSE(WritePrivateFileAtomically(dir / "missing" / "f.json", "x", ec));
    EXPECT_TRUE(ec);

    // A directory in the way makes the final rename fail.
    std::filesystem::create_directory(dir / "taken");
    test::WriteFileText(dir / "taken" / "inside", "kept");
    EXPECT_FALSE(WritePrivateFileAtomically(dir / "taken", "x", ec));
    EXPECT_TRUE(ec);
    EXPECT_EQ(test::ReadFileText(dir / "taken" / "inside"), "kept");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    // Just "taken" is left; a temporary file beside it would raise the count.
    EXPECT_EQ(entries, 1u);

    ASSERT_TRUE(WritePrivateFileAtomically(dir / "f.json", "[]", ec)) << ec.message();
    EXPECT_EQ(test::ReadFileText(dir / "f.json"), "[]");
}

}  // namespace
}  // namespace velk
