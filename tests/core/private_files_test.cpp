/*
 * Checks what the atomic private-file writer leaves behind and reports when it cannot finish. One
 * test blocks the target path, and the other makes the writes themselves run out of room.
 */
#include "core/PrivateFiles.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "testsupport/LimitedWrites.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

TEST(WritePrivateFileAtomically, FailureKeepsTheOldStateAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    std::error_code ec;
    // The parent folder does not exist, and the writer reports that instead of creating it.
    EXPECT_FALSE(WritePrivateFileAtomically(dir / "missing" / "f.json", "x", ec));
    EXPECT_TRUE(ec);

    // A directory in the way makes the final rename fail.
    std::filesystem::create_directory(dir / "taken");
    // The file inside keeps the directory from being empty and later shows that its content was
    // not touched.
    test::WriteFileText(dir / "taken" / "inside", "kept");
    EXPECT_FALSE(WritePrivateFileAtomically(dir / "taken", "x", ec));
    EXPECT_TRUE(ec);
    EXPECT_EQ(test::ReadFileText(dir / "taken" / "inside"), "kept");
    // Only "taken" may remain. A temporary file left by the failed rename would make the count 2.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);

    // The same error code object is used again after two failures, and a write to a free name in
    // the same folder succeeds.
    ASSERT_TRUE(WritePrivateFileAtomically(dir / "f.json", "[]", ec)) << ec.message();
    EXPECT_EQ(test::ReadFileText(dir / "f.json"), "[]");
}

TEST(WritePrivateFileAtomically, AWriteThatFindsNoRoomGivesTheSystemsReason) {
    const struct {
        test::WriteLimit limit;
        const char* cause;
    } cases[] = {{test::WriteLimit::FullFileSystem, "No space left on device"},
                 {test::WriteLimit::FileSizeLimit, "File too large"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        test::TempDir dir;
        const test::LimitedWriteOutcome outcome =
            test::RunWithLimitedWrites(c.limit, dir.path(), [](const std::filesystem::path& at) {
                std::error_code ec;
                if (!WritePrivateFileAtomically(at / "f.json", test::BytesPastTheLimits(), ec)) {
                    // The exception carries the system's message out of the limited run, where it
                    // becomes the outcome's text.
                    throw std::runtime_error(ec.message());
                }
            });
        // Checked first, because the text can be compared with the expected cause only if the
        // limited run took place.
        ASSERT_TRUE(outcome.ran) << outcome.text;
        EXPECT_EQ(outcome.text, c.cause);
    }
}

}  // namespace
}  // namespace velk
