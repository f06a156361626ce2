/*
 * Exercises the store that keeps a JSON file of measurements per uid: where the file lies, how ids
 * are repaired on load, and what becomes of a file that cannot be parsed. Each fixture test works
 * in its own temporary folder with its own log sink. Loading depends on an order: the caller's
 * next id is first raised past the ids found, and then zeros and repeats get fresh ids from it.
 * Those two steps are also tested alone, on lists from WithIds.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Logger.h"
#include "reading/MeasurementStore.h"
#include "reading/UnreadableStore.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Coordinates such as 0.1, 1/3 and 1e-12 have no exact binary form, so a save that shortened their
// digits would break the equality checks after a reload.
Measurement MakeLength(std::uint32_t id, double offset = 0) {
    Measurement m;
    m.id = id;
    m.kind = MeasurementKind::Length;
    m.points = {{offset, 0.1, 0.2}, {1.0 / 3.0, -7.25, 1e-12}};
    m.planeNormal = {0, 0, 1};
    m.planeAxisX = {1, 0, 0};
    m.planeAxisY = {0, 1, 0};
    return m;
}

std::vector<Measurement> WithIds(std::initializer_list<std::uint32_t> ids) {
    std::vector<Measurement> list;
    double offset = 0;
    // The rising offset makes entries differ even when their ids repeat.
    for (const std::uint32_t id : ids) list.push_back(MakeLength(id, offset++));
    return list;
}

std::vector<std::uint32_t> IdsOf(const std::vector<Measurement>& list) {
    std::vector<std::uint32_t> ids;
    for (const Measurement& m : list) ids.push_back(m.id);
    return ids;
}

std::vector<fs::path> AsideFiles(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
            found.push_back(entry.path());
    return found;
}

class MeasurementStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::Instance().AddSink(sink_); }

    fs::path File() const { return MeasurementsFilePath(dir_.path(), uid_); }

    test::TempDir dir_;
    // The surrounding blanks must not reach the file name, which is 1.2.840.5.json.
    const std::string uid_ = " 1.2.840.5 ";
    std::shared_ptr<test::MemoryLogSink> sink_ = std::make_shared<test::MemoryLogSink>();
};

TEST_F(MeasurementStoreTest, FileIsTheSanitisedUidInTheMeasurementsFolder) {
    EXPECT_EQ(File(), dir_ / "measurements" / "1.2.840.5.json");
    EXPECT_TRUE(MeasurementsFilePath("", uid_).empty());
    EXPECT_TRUE(MeasurementsFilePath(dir_.path(), " .. ").empty());
}

TEST(MeasurementCounterTest, RaisesPastEveryIdComparedSigned) {
    struct Row {
        std::initializer_list<std::uint32_t> ids;
        std::uint32_t before;
        std::uint32_t after;
    };
    // Ids compare as signed 32-bit values, so 4294967295 counts as -1 and moves nothing. The
    // counter does not drop: ids 1 and 2 leave 10 alone. Past 2147483647 there is no larger signed
    // value to move to, so it stays at 1.
    const Row rows[] = {
        {{3, 9}, 4, 10},       {{1, 2}, 10, 10},      {{}, 1, 1}, {{2147483646u}, 1, 2147483647u},
        {{2147483647u}, 1, 1}, {{4294967295u}, 1, 1},
    };
    for (const Row& row : rows) {
        std::uint32_t next = row.before;
        AdvanceNextMeasurementId(WithIds(row.ids), next);
        EXPECT_EQ(next, row.after) << "from " << row.before;
    }
}

TEST(MeasurementIdMendTest, GivesZeroAndTakenIdsFreshOnes) {
    struct Row {
        std::initializer_list<std::uint32_t> ids;
        std::uint32_t next;
        std::vector<std::uint32_t> mended;
        std::uint32_t nextAfter;
    };
    // The first holder of an id keeps it and later ones are renumbered. In the second row the
    // first 0 takes 5, 4 stays, the next 0 takes 6 and the counter ends at 7. In the last row 2 is
    // in use, so the zero gets 3.
    const Row rows[] = {
        {{3, 9}, 10, {3, 9}, 10},
        {{0, 4, 0}, 5, {5, 4, 6}, 7},
        {{7, 7, 7}, 8, {7, 8, 9}, 10},
        // A fresh id never lands on one that stays, nor on 0 after wrapping.
        {{0, 4294967295u}, 4294967295u, {1, 4294967295u}, 2},
        {{0, 2}, 1, {1, 2}, 2},
        {{2, 0}, 2, {2, 3}, 4},
    };
    for (const Row& row : rows) {
        auto list = WithIds(row.ids);
        std::uint32_t next = row.next;
        MendMeasurementIds(list, next);
        EXPECT_EQ(IdsOf(list), row.mended);
        EXPECT_EQ(next, row.nextAfter);
    }
}

TEST_F(MeasurementStoreTest, LoadAdvancesTheCounterThenMendsIds) {
    fs::create_directories(File().parent_path());
    test::WriteFileText(File(), R"({"version": 1, "annotations": [
          {"id": 9, "tool": "probe", "points": [[1, 2, 3]], "planeNormal": [0, 0, 1]},
          {"id": 3, "tool": "probe", "points": [[1, 2, 3]], "planeNormal": [0, 0, 1]},
          {"id": 9, "tool": "probe", "points": [[4, 5, 6]], "planeNormal": [0, 0, 1]},
          {"id": 7.0, "tool": "probe", "points": [[1, 2, 3]], "planeNormal": [0, 0, 1]}]})");
    std::uint32_t next = 4;
    const auto list = LoadMeasurements(dir_.path(), uid_, next);
    // The float 7.0 reads as 0. The highest id, 9, first lifts the counter from 4 to 10; then the
    // repeated 9 takes 10 and the zero takes 11, leaving 12. Mending before advancing would have
    // handed out 4.
    EXPECT_EQ(IdsOf(list), (std::vector<std::uint32_t>{9, 3, 10, 11}));
    EXPECT_EQ(list[2].points[0], (Vec3d{4, 5, 6}));
    EXPECT_EQ(next, 12u);
}

TEST_F(MeasurementStoreTest, AnIdOfMinusOneComesBackAsTheSameMeasurement) {
    fs::create_directories(File().parent_path());
    test::WriteFileText(File(), R"({"annotations": [
          {"id": -1, "tool": "probe", "points": [[1, 2, 3]], "planeNormal": [0, 0, 1]}]})");
    std::uint32_t next = 1;
    const auto loaded = LoadMeasurements(dir_.path(), uid_, next);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].id, 4294967295u);
    // Taken as signed the id is negative, so the counter stays put; an unsigned 4294967295 + 1
    // would have wrapped to 0.
    EXPECT_EQ(next, 1u);

    ASSERT_TRUE(SaveMeasurements(dir_.path(), uid_, loaded));
    EXPECT_NE(test::ReadFileText(File()).find("\"id\": -1,"), std::string::npos);
    const auto reloaded = LoadMeasurements(dir_.path(), uid_, next);
    EXPECT_EQ(reloaded, loaded);
    EXPECT_EQ(next, 1u);
}

TEST_F(MeasurementStoreTest, SavingTwiceGivesTheSameBytesAndRoundTripsExactly) {
    // 2147483648 is negative when signed and does not count towards the next id; 5 does, which
    // gives 6.
    const auto list = WithIds({1, 2147483648u, 5});
    ASSERT_TRUE(SaveMeasurements(dir_.path(), uid_, list));
    const std::string first = test::ReadFileText(File());
    ASSERT_TRUE(SaveMeasurements(dir_.path(), uid_, list));
    EXPECT_EQ(test::ReadFileText(File()), first);
    EXPECT_EQ(first.rfind("{\n  \"annotations\": [\n    {\n      \"id\": 1,", 0), 0u) << first;
    EXPECT_NE(first.find("\"version\": 1\n}"), std::string::npos);

    std::uint32_t next = 1;
    EXPECT_EQ(LoadMeasurements(dir_.path(), uid_, next), list);
    EXPECT_EQ(next, 6u);
}

TEST_F(MeasurementStoreTest, SavingAnEmptyListRemovesTheFile) {
    ASSERT_TRUE(SaveMeasurements(dir_.path(), uid_, WithIds({1})));
    ASSERT_TRUE(fs::exists(File()));
    // Saving nothing succeeds with the file present, already gone, or without a root folder at
    // all. Only a list with entries fails for lack of a root.
    EXPECT_TRUE(SaveMeasurements(dir_.path(), uid_, {}));
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_TRUE(SaveMeasurements(dir_.path(), uid_, {}));
    EXPECT_TRUE(SaveMeasurements("", uid_, {}));
    EXPECT_FALSE(SaveMeasurements("", uid_, WithIds({1})));
}

TEST_F(MeasurementStoreTest, EmptyOrMissingDocumentsLoadNothingAndMoveNothing) {
    std::uint32_t next = 3;
    EXPECT_TRUE(LoadMeasurements(dir_.path(), uid_, next).empty());
    fs::create_directories(File().parent_path());
    // These texts parse as JSON but hold no entries, so the file must stay where it is and the
    // counter must not move.
    for (const char* text :
         {R"({"version": 1, "annotations": []})", "[]", R"({"annotations": 1})"}) {
        test::WriteFileText(File(), text);
        EXPECT_TRUE(LoadMeasurements(dir_.path(), uid_, next).empty()) << text;
        EXPECT_TRUE(fs::exists(File())) << text;
    }
    EXPECT_EQ(next, 3u);
    EXPECT_TRUE(AsideFiles(File().parent_path()).empty());
}

TEST_F(MeasurementStoreTest, AnUnreadableFileIsMovedAsideAndLogged) {
    fs::create_directories(File().parent_path());
    // The first text is well formed, but 1e400 is beyond the range of a double, which the parser
    // reports as an error. The second is cut short.
    for (const char* text : {R"({"annotations": [{"id": 1e400}]})", "{\"annotations\": ["}) {
        const std::string original = std::string(text);
        test::WriteFileText(File(), original);
        std::uint32_t next = 1;
        EXPECT_TRUE(LoadMeasurements(dir_.path(), uid_, next).empty()) << text;
        EXPECT_FALSE(fs::exists(File())) << text;
        const auto aside = AsideFiles(File().parent_path());
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(aside[0].filename().string().rfind("1.2.840.5.json.unreadable-", 0), 0u);
        EXPECT_EQ(test::ReadFileText(aside[0]), original);
        // Clears the folder so that the next round again finds exactly one file.
        fs::remove(aside[0]);
    }
    ASSERT_EQ(sink_->lines.size(), 2u);
    EXPECT_NE(sink_->lines[0].find("Moved an unreadable store aside"), std::string::npos);
    EXPECT_NE(sink_->lines[0].find("1.2.840.5.json"), std::string::npos);
}

TEST_F(MeasurementStoreTest, TwoUnreadableFilesInOneSecondKeepBoth) {
    const fs::path file = dir_ / "store.json";
    test::WriteFileText(file, "first");
    const fs::path one = MoveUnreadableAside(file);
    test::WriteFileText(file, "second");
    // The moves follow each other at once, so a name built from the time alone could repeat. The
    // second must not overwrite the first.
    const fs::path two = MoveUnreadableAside(file);
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NE(one, two);
    EXPECT_EQ(test::ReadFileText(one), "first");
    EXPECT_EQ(test::ReadFileText(two), "second");
    EXPECT_TRUE(MoveUnreadableAside(dir_ / "missing.json").empty());
}

}  // namespace
}  // namespace velk
