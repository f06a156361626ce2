/*
 * Checks the helpers that place, read and write JSON stores in a profile folder. A study UID is
 * first turned into a single harmless file name, which then forms the path. Reading gives an empty
 * optional for whatever it cannot parse, and writing replaces the file by renaming, so a failed
 * write returns false and leaves the old store in place.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "reading/ProfileStore.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Returns 0 when the file cannot be examined, a value that matches none of the expected modes, so
// a missing file fails the comparison.
unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

TEST(SanitizeFileComponentTest, MapsEveryUnsafeByteAndRefusesDotNames) {
    // Outer white space is trimmed, while a space inside becomes an underscore. Replacement works
    // per byte, so the two bytes of one accented letter give two underscores. Names made of dots
    // alone are refused, but "..a" stays.
    const std::pair<std::string, std::string> cases[] = {
        {"1.2.840.113619.2.55", "1.2.840.113619.2.55"},
        {"  \t1.2.3\r\n", "1.2.3"},
        {"1.2/3\\4", "1.2_3_4"},
        {"1.2 3", "1.2_3"},
        {"\xc3\xa9", "__"},
        {".", ""},
        {"..", ""},
        {"...", ""},
        {"..a", "..a"},
        {" \t\v\f\r\n", ""},
        {"", ""},
        {"A-z_9", "A-z_9"},
    };
    for (const auto& [uid, expected] : cases)
        EXPECT_EQ(SanitizeFileComponent(uid), expected) << "uid: " << uid;
}

TEST(PerStudyFilePathTest, JoinsProfileFolderAndSanitisedUid) {
    EXPECT_EQ(PerStudyFilePath("/p", "reading", " 1.2 ", ".json"), fs::path("/p/reading/1.2.json"));
    EXPECT_TRUE(PerStudyFilePath("", "reading", "1.2", ".json").empty());
    EXPECT_TRUE(PerStudyFilePath("/p", "reading", "..", ".json").empty());
}

TEST(ReadJsonFileTest, GivesNothingForAnythingButAValidFirstValue) {
    test::TempDir dir;
    test::WriteFileText(dir / "empty.json", "");
    test::WriteFileText(dir / "brace.json", "{");
    test::WriteFileText(dir / "bad-utf8.json", "{\"a\": \"\xff\"}");
    test::WriteFileText(dir / "comment.json", "// note\n{}");
    fs::create_directories(dir / "folder.json");
    for (const char* name : {"missing.json", "empty.json", "brace.json", "bad-utf8.json",
                             "comment.json", "folder.json"})
        EXPECT_FALSE(ReadJsonFile(dir / name).has_value()) << name;
    EXPECT_FALSE(ReadJsonFile({}).has_value());

    // Parsing ends after the first complete value, so text behind it does no harm.
    test::WriteFileText(dir / "trailing.json", "{\"version\": 1} trailing text");
    const auto value = ReadJsonFile(dir / "trailing.json");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, nlohmann::json({{"version", 1}}));
}

TEST(WriteJsonFileTest, WritesIndentedSortedRawUtf8WithoutNewlineIntoPrivateFolders) {
    test::TempDir dir;
    const fs::path path = dir / "measurements" / "deep" / "1.2.json";
    // The keys are given out of order on purpose; the text read back has them sorted.
    ASSERT_TRUE(WriteJsonFile(path, {{"version", 1}, {"b", "\xc3\xa9"}, {"a", {1, 2}}}));
    EXPECT_EQ(test::ReadFileText(path),
              "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": \"\xc3\xa9\",\n  \"version\": 1\n}");
    EXPECT_EQ(ModeOf(path), 0600u);
    // Both folders were missing and are created by the write, each with access for the owner
    // alone.
    EXPECT_EQ(ModeOf(dir / "measurements"), 0700u);
    EXPECT_EQ(ModeOf(dir / "measurements" / "deep"), 0700u);
    ASSERT_TRUE(WriteJsonFile(dir / "v.json", {{"version", 1}}));
    EXPECT_EQ(test::ReadFileText(dir / "v.json"), "{\n  \"version\": 1\n}");
}

TEST(WriteJsonFileTest, ReplacesTheFileWholeAndLeavesNoTemporary) {
    test::TempDir dir;
    const fs::path path = dir / "store.json";
    // The old content is far longer than the new, so writing over it in place would leave some of
    // it behind.
    test::WriteFileText(path, std::string(4096, 'x'));
    ::chmod(path.c_str(), 0644);
    // A reader holding the old file keeps seeing it whole: the new one is renamed over it.
    std::ifstream held(path, std::ios::binary);
    ASSERT_TRUE(WriteJsonFile(path, {{"version", 1}}));
    EXPECT_EQ(test::ReadFileText(path), "{\n  \"version\": 1\n}");
    // The open stream still refers to the old file, which lives on after the rename until it is
    // closed.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), std::string(4096, 'x'));
    // The old file had mode 0644; the replacement does not take it over.
    EXPECT_EQ(ModeOf(path), 0600u);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(WriteJsonFileTest, FailsWithoutThrowingAndKeepsTheOldStore) {
    test::TempDir dir;
    test::WriteFileText(dir / "file", "plain");
    EXPECT_FALSE(WriteJsonFile({}, {{"version", 1}}));
    // The parent here is a regular file, so no folder can be made; in the next case the target
    // itself is a folder and cannot be replaced.
    EXPECT_FALSE(WriteJsonFile(dir / "file" / "child.json", {{"version", 1}}));
    fs::create_directories(dir / "folder.json");
    EXPECT_FALSE(WriteJsonFile(dir / "folder.json", {{"version", 1}}));

    const fs::path path = dir / "store.json";
    test::WriteFileText(path, "{\"old\": true}");
    // Starts as true, so the check below passes only if the call really returned false.
    bool written = true;
    // The JSON library throws when it has to write invalid UTF-8; the write must turn that into
    // false before the old store is touched.
    EXPECT_NO_THROW(written = WriteJsonFile(path, {{"caption", "bad \xff byte"}}));
    EXPECT_FALSE(written);
    EXPECT_EQ(test::ReadFileText(path), "{\"old\": true}");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 3u);  // file, folder.json, store.json: no temporary left behind
}

}  // namespace
}  // namespace velk
