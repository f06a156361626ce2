/*
 * Checks the tool mode table against a second copy written out as plain numbers and strings, so
 * that a changed enum value or stored key fails here. Each row is read directly and again through
 * the lookup functions, which must agree with it. The other tests cover modes outside the table
 * and keys that nearly match.
 */
#include "viewer/state/ToolModeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace velk {
namespace {

using img::InteractionScheme;

// Mode and scheme are ints, not enumerators, so renumbering either enum shows up as a mismatch.
struct Row {
    int value;
    const char* key;
    int measurementKind;
    int scheme;
};

// The tool table as the workspace documents it: value, stored key, measurement kind, scheme.
constexpr Row kExpected[] = {
    {0, "window-level", 0, 6},  {1, "crosshair", 0, 4},    {2, "pan", 0, 7},
    {3, "scroll", 0, 8},        {4, "zoom", 0, 9},         {5, "rotate", 0, 4},
    {6, "length", 1, 4},        {7, "angle", 2, 4},        {8, "probe", 3, 4},
    {9, "rectangle-roi", 4, 4}, {10, "ellipse-roi", 5, 4},
};

TEST(ToolModeTable, ElevenRowsInModeOrderWithKeyKindAndScheme) {
    // Has to stop the test on a mismatch, since the loop indexes the real table with the expected
    // table's size.
    ASSERT_EQ(ToolModeTable().size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
        const Row& expected = kExpected[i];
        const ToolModeRow& row = ToolModeTable()[i];
        SCOPED_TRACE(expected.key);
        EXPECT_EQ(static_cast<int>(row.mode), expected.value);
        EXPECT_EQ(row.key, expected.key);
        EXPECT_EQ(row.measurementKind, expected.measurementKind);
        EXPECT_EQ(static_cast<int>(row.scheme), expected.scheme);

        // Built from the expected number, not taken from the row, so the lookups are tested
        // independently of the row's own mode.
        const auto mode = static_cast<ToolMode>(expected.value);
        EXPECT_EQ(ToolModeKey(mode), expected.key);
        EXPECT_EQ(MeasurementKindOf(mode), expected.measurementKind);
        EXPECT_EQ(static_cast<int>(InteractionSchemeOf(mode)), expected.scheme);
        EXPECT_EQ(ToolModeForKey(expected.key), mode);
    }
}

TEST(ToolModeTable, ValuesOutsideTheTableGetNoKeyNoKindAndTheBaseScheme) {
    // -1 and 11 lie just outside the valid range of 0 to 10.
    for (int value : {-1, 11, 12, 1000}) {
        SCOPED_TRACE(value);
        const auto mode = static_cast<ToolMode>(value);
        EXPECT_EQ(ToolModeKey(mode), "");
        EXPECT_EQ(MeasurementKindOf(mode), 0);
        EXPECT_EQ(InteractionSchemeOf(mode), InteractionScheme::Base);
    }
}

TEST(ToolModeTable, OnlyTheExactStoredKeyFindsATool) {
    // Near misses in case, separator, spaces and spelling. "6" is the number of the length mode,
    // which does not work as a key.
    for (const char* key : {"", "Window-Level", "window_level", " pan", "pan ", "rectangleRoi",
                            "ellipseRoi", "none", "6"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(ToolModeForKey(key), std::nullopt);
    }
    // The set drops duplicates, so equal sizes prove that no two tools share a key.
    std::set<std::string> keys;
    for (const ToolModeRow& row : ToolModeTable()) {
        keys.emplace(row.key);
    }
    EXPECT_EQ(keys.size(), ToolModeTable().size());
}

}  // namespace
}  // namespace velk
