/*
 * Checks how the sources of a view's annotations become four corner texts, numbered 0 to 3, with
 * their lines joined by newlines. The tests start from full or empty sources, change a few fields
 * and compare a whole block, so a stray line break or space fails too.
 */
#include "viewer/overlay/CornerAnnotations.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The numbers show the rounding to one decimal: 1.26 gives 1.3, 17.96 gives 18.0 and -12.345 gives
// -12.3. Positions count from zero, so slice 0 reads 1/120.
CornerAnnotationSources FullSources() {
    CornerAnnotationSources s;
    s.patientName = "Doe^Jane";
    s.studyInstanceUid = "1.2.3.4";
    s.modality = "CT";
    s.studyDate = "20240105";
    s.seriesDescription = "Dental CBCT";
    s.slice = SlicePosition{0, 120};
    s.locationMm = -12.345;
    s.window = 1800;
    s.level = 400;
    s.crosshair = img::Vec3{1.26, -3.04, 17.96};
    return s;
}

std::string Block(const CornerAnnotationSources& s, int corner) {
    return CornerAnnotationTexts(s)[corner].toStdString();
}

TEST(CornerAnnotations, TheFourBlocksLineByLine) {
    const CornerAnnotationSources s = FullSources();
    EXPECT_EQ(Block(s, 0), "Doe^Jane\n1.2.3.4\nCT  20240105");
    EXPECT_EQ(Block(s, 1), "Dental CBCT\nIm: 1/120\nLoc: -12.3 mm");
    EXPECT_EQ(Block(s, 2), "W: 1800  L: 400");
    EXPECT_EQ(Block(s, 3), "(1.3, -3.0, 18.0) mm");
}

TEST(CornerAnnotations, MissingSourcesLeaveTheirLinesOut) {
    CornerAnnotationSources s;
    EXPECT_EQ(Block(s, 0), "");
    EXPECT_EQ(Block(s, 1), "");
    // Window and level are plain numbers without an empty state, so this line remains and shows
    // zeros.
    EXPECT_EQ(Block(s, 2), "W: 0  L: 0");
    EXPECT_EQ(Block(s, 3), "");
    s.studyDate = "20240105";
    EXPECT_EQ(Block(s, 0), "20240105");
    s.studyDate.clear();
    s.modality = "CT";
    s.studyInstanceUid = "1.2";
    EXPECT_EQ(Block(s, 0), "1.2\nCT");
}

TEST(CornerAnnotations, SliceLine) {
    struct Case {
        int position;
        int steps;
        const char* expected;
    };
    // The shown number is the position plus one, limited to the step count: 5 of 3 reads 3/3. Zero
    // steps count as one.
    const Case cases[] = {
        {0, 120, "Im: 1/120"},
        {119, 120, "Im: 120/120"},
        {0, 0, "Im: 1/1"},
        {5, 3, "Im: 3/3"},
    };
    for (const Case& c : cases) {
        CornerAnnotationSources s;
        s.slice = SlicePosition{c.position, c.steps};
        EXPECT_EQ(Block(s, 1), c.expected);
    }
}

TEST(CornerAnnotations, SlabLinesWhileTheSlabIsOn) {
    struct Case {
        int halfSlices;
        double spacing;
        const char* method;
        const char* expected;
    };
    // The thickness is the slice count 2n + 1 times the spacing: 5 × 0.3 = 1.5, and 3 × 0.25 =
    // 0.75 reads 0.8. Zero half-slices read 0.0 mm although one slice is counted.
    const Case cases[] = {
        {2, 0.3, "MIP", "W: 1800  L: 400\nThk: 1.5 mm (5)\nMIP"},
        {0, 0.3, "MIP", "W: 1800  L: 400\nThk: 0.0 mm (1)\nMIP"},
        {3, 0.0, "Average", "W: 1800  L: 400\nThk: 0.0 mm (7)\nAverage"},
        {1, 0.25, "", "W: 1800  L: 400\nThk: 0.8 mm (3)"},
    };
    for (const Case& c : cases) {
        CornerAnnotationSources s = FullSources();
        s.slabOn = true;
        s.halfSlices = c.halfSlices;
        s.sliceSpacingMm = c.spacing;
        s.slabMethod = c.method;
        EXPECT_EQ(Block(s, 2), c.expected);
    }
    // Slab values alone add no lines while slabOn is false.
    CornerAnnotationSources off = FullSources();
    off.halfSlices = 2;
    off.sliceSpacingMm = 0.3;
    off.slabMethod = "MIP";
    EXPECT_EQ(Block(off, 2), "W: 1800  L: 400");
}

}  // namespace
}  // namespace velk
