/*
 * Pins how measurements turn into JSON and back: which entries a read accepts, how ids and points
 * come through, and the exact text a write gives. Entry builds a valid object and overlays what a
 * case wants to change, and the reading tests pass the result to MeasurementFromJson or, wrapped
 * in a document, to MeasurementsFromJson. Outputs of reads that should fail are filled with marker
 * values first, so a failed read that still writes something shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "reading/Measurement.h"

namespace velk {
namespace {

using nlohmann::json;

// Keys in extra replace the defaults, because update overwrites existing keys: {{"tool", 1}} gives
// an entry with a numeric tool. It cannot take a key away, so tests for absent keys erase them
// from the result.
json Entry(const char* tool, json points, json extra = json::object()) {
    json entry = {{"tool", tool}, {"points", std::move(points)}, {"planeNormal", {0, 0, 1}}};
    entry.update(extra);
    return entry;
}

const json kTwo = json::array({{0, 0, 0}, {1, 2, 3}});
const json kAxes = {{"planeAxisX", {1, 0, 0}}, {"planeAxisY", {0, 1, 0}}};

struct ReadRow {
    const char* name;
    json value;
    bool accepted;
};

TEST(MeasurementFromJsonTest, FollowsEveryReadRule) {
    json noNormal = Entry("length", kTwo);
    noNormal.erase("planeNormal");
    json noPoints = Entry("length", kTwo);
    noPoints.erase("points");
    json noTool = Entry("length", kTwo);
    noTool.erase("tool");
    // The point count is a lower limit: three points pass for a length, two fail for an angle. One
    // malformed point rejects the entry even when enough good ones remain. The two region kinds
    // need both axes, and an axis of length 1e-9 is too short, whereas a length ignores bad or
    // absent axes. A planeNormal needs three numbers, yet may be zero.
    const ReadRow rows[] = {
        {"not an object", json::array(), false},
        {"no tool", noTool, false},
        {"tool not a string", Entry("length", kTwo, {{"tool", 1}}), false},
        {"tool none", Entry("none", kTwo), false},
        {"tool is the tool key, not the kind key", Entry("rectangle-roi", kTwo, kAxes), false},
        {"length", Entry("length", kTwo), true},
        {"angle", Entry("angle", json::array({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), true},
        {"probe", Entry("probe", json::array({{1, 1, 1}})), true},
        {"rectangle", Entry("rectangleRoi", kTwo, kAxes), true},
        {"ellipse", Entry("ellipseRoi", kTwo, kAxes), true},
        {"id of any other type", Entry("length", kTwo, {{"id", "3"}}), true},
        {"no points", noPoints, false},
        {"points not an array", Entry("length", json::object()), false},
        {"a point of two numbers", Entry("probe", json::array({{1, 2}})), false},
        {"a point of four numbers", Entry("probe", json::array({{1, 2, 3, 4}})), false},
        {"a point holding a string", Entry("probe", json::array({{1, "2", 3}})), false},
        {"one bad point among good ones",
         Entry("length", json::array({{0, 0, 0}, {1, 2}, {1, 1, 1}})), false},
        {"angle with two points", Entry("angle", kTwo), false},
        {"length with three points",
         Entry("length", json::array({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})), true},
        {"no planeNormal", noNormal, false},
        {"planeNormal of two numbers", Entry("length", kTwo, {{"planeNormal", {0, 1}}}), false},
        {"zero planeNormal",
         Entry("rectangleRoi", kTwo,
               {{"planeNormal", {0, 0, 0}}, {"planeAxisX", {1, 0, 0}}, {"planeAxisY", {0, 1, 0}}}),
         true},
        {"length without axes", Entry("length", kTwo), true},
        {"length with a bad axis", Entry("length", kTwo, {{"planeAxisX", {1, 0}}}), true},
        {"rectangle without planeAxisY", Entry("rectangleRoi", kTwo, {{"planeAxisX", {1, 0, 0}}}),
         false},
        {"ellipse with a tiny planeAxisX",
         Entry("ellipseRoi", kTwo, {{"planeAxisX", {1e-9, 0, 0}}, {"planeAxisY", {0, 1, 0}}}),
         false},
        {"ellipse with a bad planeAxisY",
         Entry("ellipseRoi", kTwo, {{"planeAxisX", {1, 0, 0}}, {"planeAxisY", "up"}}), false},
    };
    for (const ReadRow& row : rows) {
        Measurement out;
        out.id = 99;
        EXPECT_EQ(MeasurementFromJson(row.value, out), row.accepted) << row.name;
        if (!row.accepted) EXPECT_EQ(out.id, 99u) << row.name << ": output touched";
    }
}

TEST(MeasurementFromJsonTest, ReadsTheLow32BitsOfIntegerIdsOnly) {
    // Integers are cut to their low 32 bits: 4294967301 leaves 5 and -4294967296 leaves 0. A float
    // is not an integer even when whole, so 7.0 reads as 0, as do null and strings. None of these
    // reject the entry.
    const std::pair<json, std::uint32_t> rows[] = {
        {7, 7u},
        {7.0, 0u},
        {-1, 4294967295u},
        {json(std::uint64_t{4294967296u + 5u}), 5u},
        {json(std::int64_t{-4294967296LL}), 0u},
        {nullptr, 0u},
        {"7", 0u},
    };
    for (const auto& [id, expected] : rows) {
        Measurement out;
        ASSERT_TRUE(MeasurementFromJson(Entry("length", kTwo, {{"id", id}}), out)) << id;
        EXPECT_EQ(out.id, expected) << id;
    }
}

TEST(MeasurementFromJsonTest, KeepsPointsInOrderAndLeavesMissingAxesZero) {
    Measurement out;
    // A point beyond the two a length needs is kept, and it mixes float, signed and unsigned JSON
    // numbers. The two-number planeAxisX must neither fail the read nor leave a half-filled axis
    // behind.
    ASSERT_TRUE(
        MeasurementFromJson(Entry("length", json::array({{0, 0, 0}, {1, 0, 0}, {2.5, -3, 4u}}),
                                  {{"planeAxisX", {1, 0}}}),
                            out));
    EXPECT_EQ(out.kind, MeasurementKind::Length);
    ASSERT_EQ(out.points.size(), 3u);
    EXPECT_EQ(out.points[2], (Vec3d{2.5, -3, 4}));
    EXPECT_EQ(out.planeNormal, (Vec3d{0, 0, 1}));
    EXPECT_EQ(out.planeAxisX, Vec3d{});
    EXPECT_EQ(out.planeAxisY, Vec3d{});
}

TEST(MeasurementKindTest, KeysAndPointCounts) {
    // The values 6 and -1 match none of the kinds above them and must fall back to the key and
    // count of None.
    const std::tuple<MeasurementKind, const char*, int> rows[] = {
        {MeasurementKind::None, "none", 0},
        {MeasurementKind::Length, "length", 2},
        {MeasurementKind::Angle, "angle", 3},
        {MeasurementKind::Probe, "probe", 1},
        {MeasurementKind::RectangleRoi, "rectangleRoi", 2},
        {MeasurementKind::EllipseRoi, "ellipseRoi", 2},
        {static_cast<MeasurementKind>(6), "none", 0},
        {static_cast<MeasurementKind>(-1), "none", 0},
    };
    for (const auto& [kind, key, count] : rows) {
        EXPECT_EQ(MeasurementKindKey(kind), key);
        EXPECT_EQ(MeasurementPointCount(kind), count) << key;
        Measurement m;
        m.kind = kind;
        m.points.assign(static_cast<std::size_t>(count), Vec3d{});
        // None has as many points as its count asks for, yet must not pass as complete, hence the
        // test on count > 0.
        EXPECT_EQ(IsMeasurementComplete(m), count > 0) << key;
        if (count > 0) {
            m.points.pop_back();
            EXPECT_FALSE(IsMeasurementComplete(m)) << key;
        }
    }
}

TEST(MeasurementsFromJsonTest, NeedsAnAnnotationsArrayAndSkipsRejectedEntries) {
    for (const json& document :
         {json::array(), json{{"version", 1}}, json{{"annotations", json::object()}},
          json{{"version", 1}, {"annotations", json::array()}}})
        EXPECT_TRUE(MeasurementsFromJson(document).empty()) << document;

    // The middle entry is dropped without stopping the read, so the probe moves up to index 1.
    // Both survivors keep id 5: repeated ids pass through here and are left for
    // MendMeasurementIds.
    const json document = {{"annotations",
                            {Entry("length", kTwo, {{"id", 5}}), Entry("none", kTwo),
                             Entry("probe", json::array({{1, 1, 1}}), {{"id", 5}})}}};
    const auto measurements = MeasurementsFromJson(document);
    ASSERT_EQ(measurements.size(), 2u);
    EXPECT_EQ(measurements[0].kind, MeasurementKind::Length);
    EXPECT_EQ(measurements[1].kind, MeasurementKind::Probe);
    EXPECT_EQ(measurements[1].id, 5u);
}

TEST(MeasurementToJsonTest, WritesSignedIdsSortedKeysAndFloatVectors) {
    Measurement m;
    m.id = 4294967295u;
    m.kind = MeasurementKind::Probe;
    m.points = {{1, 2, 3}};
    const json written = MeasurementToJson(m);
    // Comparing the whole dump fixes the key order, the number format and the set of keys
    // together. The id goes out as a signed 32-bit value, so 4294967295 becomes -1, and axes that
    // were not set are written as zeros.
    EXPECT_EQ(written.dump(),
              R"({"id":-1,"planeAxisX":[0.0,0.0,0.0],"planeAxisY":[0.0,0.0,0.0],)"
              R"("planeNormal":[0.0,0.0,0.0],"points":[[1.0,2.0,3.0]],"tool":"probe"})");
    EXPECT_EQ(MeasurementsDocumentToJson({}).dump(), R"({"annotations":[],"version":1})");
}

TEST(Vec3JsonTest, ReadsExactlyThreeNumbersAndLeavesOutputOnFailure) {
    for (const json& bad : {json::array({1, 2}), json::array({1, 2, 3, 4}),
                            json::array({1, nullptr, 3}), json::object(), json(3)}) {
        // The sevens must survive, which rules out storing numbers while still reading: [1, null,
        // 3] goes wrong after a good first element.
        Vec3d out{7, 7, 7};
        EXPECT_FALSE(Vec3FromJson(bad, out)) << bad;
        EXPECT_EQ(out, (Vec3d{7, 7, 7}));
    }
    Vec3d out{};
    ASSERT_TRUE(Vec3FromJson(json::array({-1, 2u, 0.5}), out));
    EXPECT_EQ(out, (Vec3d{-1, 2, 0.5}));
}

TEST(Vec3JsonTest, DoublesSurviveTextExactly) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the literal itself already
    // becomes 9007199254740992. Halving the smallest subnormal gives 0, on both sides of the
    // comparison.
    const double values[] = {0.1,
                             1.0 / 3.0,
                             -123.45678901234567,
                             1e-300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             -0.0,
                             9007199254740993.0};
    for (const double v : values) {
        const json back = json::parse(Vec3ToJson(v, -v, v * 0.5).dump(2));
        Vec3d out{};
        ASSERT_TRUE(Vec3FromJson(back, out)) << v;
        const Vec3d expected{v, -v, v * 0.5};
        // Bytes are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), sizeof out), 0) << v;
    }
}

}  // namespace
}  // namespace velk
