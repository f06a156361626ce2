/*
 * Checks how key images of a study are named, located and indexed on disk. File names have to pass
 * a strict filter, which the path functions and the JSON reader both apply, so a name read from an
 * index cannot lead out of the study's folder. Saving writes an index.json beside the images, and
 * loading returns the records whose PNG is present. Refusals show as an empty path, an empty list
 * or false.
 */
#include <gtest/gtest.h>

#include "reading/KeyImage.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The extension matches in either case. Two dots in a row are refused even without a slash, and so
// are a trailing newline and the bytes of a non-ASCII letter.
TEST(KeyImageNameTest, AcceptsOnlyPlainPngNames) {
    for (const char* name : {"key-1.png", "key-12.PNG", "Key_3.Png", "a.b-c_d.png"})
        EXPECT_TRUE(IsSafeKeyImageFileName(name)) << name;
    for (const char* name :
         {"", "../x.png", "a/b.png", "a\\b.png", "x..png", "key 1.png", "key-1.png\n", "key-1.jpg",
          "key-1.png.exe", "k\xc3\xa9.png", "key:1.png", "png", "key-1.pn"})
        EXPECT_FALSE(IsSafeKeyImageFileName(name)) << name;
}

TEST(KeyImagePathTest, ComposesTheStudyFolderAndRefusesUnsafeNames) {
    // The blanks around the UID are trimmed and the slash inside becomes an underscore, so " 1.2/3
    // " gives one folder, 1.2_3, and not two nested ones.
    EXPECT_EQ(KeyImageDirectory("/p", " 1.2/3 "), fs::path("/p/keyimages/1.2_3"));
    EXPECT_EQ(KeyImageIndexPath("/p", "1.2"), fs::path("/p/keyimages/1.2/index.json"));
    EXPECT_EQ(KeyImageFilePath("/p", "1.2", "key-1.png"), fs::path("/p/keyimages/1.2/key-1.png"));
    // An empty path stands for a refusal, be it for a missing profile folder, a UID of dots or
    // blanks, or an unsafe name, so callers have to test for it before use.
    EXPECT_TRUE(KeyImageDirectory("", "1.2").empty());
    EXPECT_TRUE(KeyImageDirectory("/p", "..").empty());
    EXPECT_TRUE(KeyImageIndexPath("/p", " ").empty());
    EXPECT_TRUE(KeyImageFilePath("/p", "1.2", "../index.json").empty());
    EXPECT_TRUE(KeyImageFilePath("", "1.2", "key-1.png").empty());
}

TEST(KeyImageJsonTest, KeepsOnlyValidElementsInOrder) {
    // Of the 14 elements two survive. Sizes must be positive JSON integers that fit an int: 640.0
    // is refused for being a float and 3000000000 for exceeding 2147483647. One bad element does
    // not spoil its neighbours.
    const json document = json::parse(R"({"keyImages": [
        {"fileName": "key-1.png", "caption": "Axial", "width": 640, "height": 480},
        {"fileName": "../x.png", "width": 1, "height": 1},
        {"fileName": "a/b.png", "width": 1, "height": 1},
        {"fileName": "a\\b.png", "width": 1, "height": 1},
        {"fileName": "x..png", "width": 1, "height": 1},
        {"fileName": "evil.svg", "width": 1, "height": 1},
        {"fileName": "key-2.png", "width": 0, "height": 1},
        {"fileName": "key-2.png", "width": 640.0, "height": 1},
        {"fileName": "key-2.png", "width": 3000000000, "height": 1},
        {"fileName": "key-2.png", "width": -5, "height": 1},
        {"fileName": "key-2.png", "height": 1},
        {"fileName": 7, "width": 1, "height": 1},
        "key-2.png",
        {"fileName": "key-3.png", "caption": 5, "width": 2, "height": 3}
    ]})");
    const auto images = KeyImagesFromJson(document);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].fileName, "key-1.png");
    EXPECT_EQ(images[0].caption, "Axial");
    EXPECT_EQ(images[0].width, 640);
    EXPECT_EQ(images[0].height, 480);
    EXPECT_EQ(images[1].fileName, "key-3.png");
    // A caption of the wrong type becomes empty and does not cost the record, unlike a bad name or
    // size.
    EXPECT_EQ(images[1].caption, "");
    // A document of the wrong outer shape counts as one without images and raises no exception.
    for (const char* text : {"[]", "{}", R"({"keyImages": {}})", "null"})
        EXPECT_TRUE(KeyImagesFromJson(json::parse(text)).empty()) << text;
}

TEST(KeyImageJsonTest, IndexIsWrittenWithSortedKeys) {
    test::TempDir dir;
    const std::vector<KeyImage> images = {{"key-1.png", "Coronal \xc2\xb7 slice 1/1", 4, 3}};
    ASSERT_TRUE(SaveKeyImageIndex(dir.path(), "1.2", images));
    // The whole text is compared: keys in alphabetical order, the middle dot as raw UTF-8, a
    // version added by the save and no newline at the end.
    EXPECT_EQ(test::ReadFileText(dir / "keyimages/1.2/index.json"),
              "{\n  \"keyImages\": [\n    {\n      \"caption\": \"Coronal \xc2\xb7 slice 1/1\",\n"
              "      \"fileName\": \"key-1.png\",\n      \"height\": 3,\n      \"width\": 4\n"
              "    }\n  ],\n  \"version\": 1\n}");
}

TEST(KeyImageIndexTest, LoadDropsRecordsWithoutTheirPngAndSaveOfNothingRemovesTheIndex) {
    test::TempDir dir;
    const std::vector<KeyImage> images = {{"key-1.png", "one", 4, 3}, {"key-2.png", "two", 4, 3}};
    ASSERT_TRUE(SaveKeyImageIndex(dir.path(), "1.2", images));
    // Just the second record gets a file. Its content is no real PNG, so loading looks at whether
    // the file is there and does not decode it.
    test::WriteFileText(dir / "keyimages/1.2/key-2.png", "png");
    const auto loaded = LoadKeyImageIndex(dir.path(), "1.2");
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].fileName, "key-2.png");
    EXPECT_EQ(
        KeyImagesFromJson(json::parse(test::ReadFileText(dir / "keyimages/1.2/index.json"))).size(),
        2u);  // loading does not rewrite the index
    EXPECT_TRUE(KeyImageFileMissing(dir.path(), "1.2", {"key-1.png", "", 1, 1}));
    // The path would lead to a file that exists, but the name is not a plain one, so it is
    // reported as missing.
    EXPECT_TRUE(KeyImageFileMissing(dir.path(), "1.2", {"../1.2/key-2.png", "", 1, 1}));

    // Saving an empty list deletes the index and leaves the PNG files where they are.
    EXPECT_TRUE(SaveKeyImageIndex(dir.path(), "1.2", {}));
    EXPECT_FALSE(fs::exists(dir / "keyimages/1.2/index.json"));
    EXPECT_TRUE(fs::exists(dir / "keyimages/1.2/key-2.png"));
    EXPECT_TRUE(LoadKeyImageIndex(dir.path(), "1.2").empty());
    EXPECT_TRUE(SaveKeyImageIndex(dir.path(), "1.2", {}));  // nothing to remove is no failure
    EXPECT_FALSE(SaveKeyImageIndex({}, "1.2", images));
    EXPECT_FALSE(SaveKeyImageIndex(dir.path(), "..", images));
}

}  // namespace
}  // namespace velk
