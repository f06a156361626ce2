/*
 * Commits a small two-instance archive, then changes the request, the instance files or the
 * manifest and checks whether the archive is still offered for reuse. A lookup that succeeds gives
 * the instance paths in manifest order, and one that fails gives an empty list instead of an
 * exception. The tables of damage commit the archive again before each case, so the cases do not
 * build on one another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "StudyArchiveFixtures.h"
#include "storage/FindReusableStudyArchive.h"
#include "storage/StudyArchiveManifest.h"

namespace velk {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class StudyArchiveReuseTest : public ::testing::Test {
protected:
    // Also called directly by the table tests, so it must be able to replace an archive that an
    // earlier case has damaged.
    void SetUp() override { test::CommitArchive(Final(), test::AbcHelloRequest()); }
    fs::path Final() const { return dir_ / "study" / "dicom"; }
    fs::path Manifest() const { return Final() / "archive-manifest.json"; }
    std::string Path(const char* id) const {
        return (Final() / (std::string(id) + ".dcm")).string();
    }

    // Parses and rewrites the whole manifest, so the file's layout may change along with the
    // edited member. OtherMembersAreIgnored shows that such a rewrite alone does not spoil the
    // archive.
    void EditManifest(const std::function<void(json&)>& edit) {
        json manifest = json::parse(test::ReadFileText(Manifest()));
        edit(manifest);
        test::WriteFileText(Manifest(), manifest.dump(2));
    }

    test::TempDir dir_;
};

TEST_F(StudyArchiveReuseTest, ACompleteArchiveIsReusedInManifestOrder) {
    EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()),
                ElementsAre(Path("i1"), Path("i2")));
    // The request's order does not matter.
    EXPECT_THAT(FindReusableStudyArchive(Final(), {"1.2.840.1", "1.2.840.1.2", {"i2", "i1"}}),
                ElementsAre(Path("i1"), Path("i2")));
}

TEST_F(StudyArchiveReuseTest, RequestsThatDoNotMatchFindNothing) {
    // The identifiers must match the archive's as a set: asking for a subset fails just as asking
    // for more does. The invalid requests are also answered with an empty list, although
    // validating them directly would throw.
    const StudyArchiveRequest requests[] = {
        {"1.2.840.1", "1.2.840.1.9", {"i1", "i2"}},        // other series
        {"1.2.840.9", "1.2.840.1.2", {"i1", "i2"}},        // other study
        {"1.2.840.1", "1.2.840.1.2", {"i1"}},              // one missing from the request
        {"1.2.840.1", "1.2.840.1.2", {"i1", "i2", "i3"}},  // one extra in the request
        {"1.2.840.1", "1.2.840.1.2", {"i1", "i2", "i1"}},  // invalid: duplicate
        {"1.2.840.1", "1.2.840.1.2", {"i1", "../i2"}},     // invalid: unsafe
        {"1.2.840.1", "", {"i1", "i2"}},                   // invalid: no series
    };
    for (const auto& request : requests) {
        EXPECT_THAT(FindReusableStudyArchive(Final(), request), IsEmpty())
            << request.seriesInstanceUID << " " << request.instanceIds.size();
    }
    EXPECT_THAT(FindReusableStudyArchive(dir_ / "elsewhere", test::AbcHelloRequest()), IsEmpty());
}

TEST_F(StudyArchiveReuseTest, WithoutSeriesOrIdentifiersTheManifestDecides) {
    // An empty series and an absent identifier list each drop that condition, while the study is
    // still given.
    EXPECT_THAT(LoadCompletedStudyArchive(Final(), "1.2.840.1", "", std::nullopt),
                ElementsAre(Path("i1"), Path("i2")));
    // A list that is given must match without repeats: these three entries name both stored
    // instances, but "i1" appears twice.
    EXPECT_THAT(LoadCompletedStudyArchive(Final(), "1.2.840.1", "", {{"i1", "i1", "i2"}}),
                IsEmpty());
}

// Reading ahead takes the manifest and the files' sizes alone; the digests are a step apart,
// and only they see a file of the same length with other bytes.
TEST_F(StudyArchiveReuseTest, ContentsAreReadAheadOfTheirDigests) {
    const std::optional<StudyArchiveContents> contents =
        ReadStudyArchiveContents(Final(), "1.2.840.1");
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->seriesInstanceUID, "1.2.840.1.2");
    EXPECT_THAT(contents->instanceIds, ElementsAre("i1", "i2"));
    EXPECT_TRUE(StudyArchiveHolds(*contents, "1.2.840.1.2", {{"i2", "i1"}}));
    EXPECT_FALSE(StudyArchiveHolds(*contents, "1.2.840.1.9", {{"i1", "i2"}}));
    EXPECT_TRUE(StudyArchiveDigestsMatch(*contents));
    // Another study is turned away at this first step already, before any digest is computed.
    EXPECT_FALSE(ReadStudyArchiveContents(Final(), "1.2.840.9"));

    // "jello" is as long as the content it replaces, so the size check still passes and the
    // contents below are returned.
    test::WriteFileText(Path("i2"), "jello");
    const std::optional<StudyArchiveContents> damaged =
        ReadStudyArchiveContents(Final(), "1.2.840.1");
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(StudyArchiveDigestsMatch(*damaged));
}

TEST_F(StudyArchiveReuseTest, DamagedFilesAreNotReused) {
    // Between them the cases need different checks: the short file can be caught by its size,
    // while "jello" has the right size and needs the digest.
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"missing file", [&] { fs::remove(Path("i2")); }},
        {"same length, other bytes", [&] { test::WriteFileText(Path("i2"), "jello"); }},
        {"one byte short", [&] { test::WriteFileText(Path("i2"), "hell"); }},
        {"a directory",
         [&] {
             // The file has to go first, because a directory cannot be created under a name that a
             // file still holds.
             fs::remove(Path("i2"));
             fs::create_directory(Path("i2"));
         }},
    };
    for (const auto& [name, damage] : damages) {
        // Restores a whole archive, so an empty result can only come from this case's own damage.
        SetUp();
        damage();
        EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()), IsEmpty()) << name;
    }
}

TEST_F(StudyArchiveReuseTest, ManifestsThatDoNotVerifyAreNotReused) {
    // Several edits keep the right value in the wrong form. The first instance is 3 bytes long, so
    // 3.0 and "3" are refused for their type and not for their amount.
    const std::pair<const char*, std::function<void(json&)>> edits[] = {
        {"upper-case digest",
         [](json& m) {
             // The digest is the correct one for the first instance, so only its letter case can
             // cause the refusal.
             std::string digest = test::kAbcSha256;
             for (char& ch : digest) ch = static_cast<char>(std::toupper(ch));
             m["instances"][0]["sha256"] = digest;
         }},
        {"63-digit digest", [](json& m) { m["instances"][0]["sha256"] = std::string(63, 'a'); }},
        {"numeric digest", [](json& m) { m["instances"][0]["sha256"] = 7; }},
        {"byteLength 0", [](json& m) { m["instances"][0]["byteLength"] = 0; }},
        {"negative byteLength", [](json& m) { m["instances"][0]["byteLength"] = -3; }},
        {"fractional byteLength", [](json& m) { m["instances"][0]["byteLength"] = 3.0; }},
        {"textual byteLength", [](json& m) { m["instances"][0]["byteLength"] = "3"; }},
        {"missing id", [](json& m) { m["instances"][0].erase("id"); }},
        {"unsafe id", [](json& m) { m["instances"][0]["id"] = "../i1"; }},
        {"repeated instance", [](json& m) { m["instances"][1] = m["instances"][0]; }},
        {"instance not an object", [](json& m) { m["instances"][1] = "i2"; }},
        {"no instances", [](json& m) { m["instances"] = json::array(); }},
        {"instances not an array", [](json& m) { m["instances"] = json::object(); }},
        {"instances missing", [](json& m) { m.erase("instances"); }},
        {"other version", [](json& m) { m["version"] = "velk-study-archive.v1"; }},
        {"version missing", [](json& m) { m.erase("version"); }},
        {"study missing", [](json& m) { m.erase("studyInstanceUID"); }},
        {"series not a string", [](json& m) { m["seriesInstanceUID"] = 12; }},
        {"root not an object", [](json& m) { m = json::array({m}); }},
    };
    for (const auto& [name, edit] : edits) {
        // The edits remove or overwrite members for good, so each one needs a newly written
        // manifest to work on.
        SetUp();
        EditManifest(edit);
        EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()), IsEmpty()) << name;
    }
}

TEST_F(StudyArchiveReuseTest, OtherMembersAreIgnored) {
    // Adds one unknown member at the top level and one inside an instance, since both levels have
    // to tolerate them.
    EditManifest([](json& m) {
        m["writtenBy"] = "someone";
        m["instances"][0]["note"] = true;
    });
    EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()),
                ElementsAre(Path("i1"), Path("i2")));
}

TEST_F(StudyArchiveReuseTest, ManifestSizeIsLimitedToFourMebibytes) {
    // Kept from before any padding, so each write below starts from the original manifest and the
    // blanks do not add up.
    const std::string text = test::ReadFileText(Manifest());
    // Trailing blanks keep the JSON valid: only the size decides.
    test::WriteFileText(Manifest(), text + std::string(4194304 - text.size(), ' '));
    EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()),
                ElementsAre(Path("i1"), Path("i2")));
    // One byte more than the 4 * 1024 * 1024 accepted above, which makes the limit inclusive.
    test::WriteFileText(Manifest(), text + std::string(4194305 - text.size(), ' '));
    EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()), IsEmpty());

    // The truncated case loses a single character at its end, so a nearly complete manifest is
    // refused like an empty one.
    const std::pair<const char*, std::string> unreadable[] = {
        {"empty", ""},
        {"malformed", "{\"version\":"},
        {"truncated", text.substr(0, text.size() - 1)}};
    for (const auto& [name, content] : unreadable) {
        test::WriteFileText(Manifest(), content);
        EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()), IsEmpty()) << name;
    }
    // A directory under the manifest's name must also lead to an empty result and not to an
    // exception.
    fs::remove(Manifest());
    fs::create_directory(Manifest());
    EXPECT_THAT(FindReusableStudyArchive(Final(), test::AbcHelloRequest()), IsEmpty());
}

}  // namespace
}  // namespace velk
