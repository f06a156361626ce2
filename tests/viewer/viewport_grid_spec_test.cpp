/*
 * Compares the grid computed for each layout and primary slot with one line of text. Describe
 * writes out the visible cells, the grid's size and its stretches, so a mismatch shows the whole
 * arrangement at once. Cells and stretches that the text leaves out are checked separately against
 * their default values.
 */
#include "viewer/viewports/ViewportGridSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace velk {
namespace {

using Slot = ViewportSlot;
using Layout = ViewportLayout;

// "A:r,c,rs,cs" per visible slot in slot order, then the grid's size and stretches: enough to
// compare a whole grid against one line of the layout table.
std::string Describe(const ViewportGrid& grid) {
    // Indexed by ViewportSlotIndex, so the order must stay axial, coronal, sagittal, 3D.
    static const char* kNames[] = {"A", "C", "S", "3D"};
    std::string text;
    for (const Slot slot : kViewportSlots) {
        const ViewportGridCell& cell = grid.cell(slot);
        // Hidden slots are left out of the text, so a slot that is visible by mistake makes the
        // line longer and fails the comparison.
        if (!cell.visible) continue;
        text += std::string(kNames[ViewportSlotIndex(slot)]) + ":" + std::to_string(cell.row) +
                "," + std::to_string(cell.column) + "," + std::to_string(cell.rowSpan) + "," +
                std::to_string(cell.columnSpan) + " ";
    }
    text += std::to_string(grid.rows) + "x" + std::to_string(grid.columns) + " rows";
    // Only the rows in use are written; the stretch array has room for more, and the last test
    // looks at those.
    for (int row = 0; row < grid.rows; ++row) text += " " + std::to_string(grid.rowStretch[row]);
    text += " columns";
    for (int column = 0; column < grid.columns; ++column) {
        text += " " + std::to_string(grid.columnStretch[column]);
    }
    return text;
}

// Side by side, axial is paired with coronal and coronal with sagittal. In 1+3 the primary spans
// three rows on the left and the others fill the right column in slot order: with coronal as
// primary, axial, sagittal and 3D get rows 0, 1 and 2. An unknown layout such as 9 gives the quad
// grid.
TEST(ViewportGridSpec, LayoutTable) {
    struct Case {
        Layout layout;
        Slot primary;
        const char* grid;
    };
    const Case cases[] = {
        {Layout::Quad, Slot::Axial,
         "A:0,0,1,1 C:0,1,1,1 S:1,0,1,1 3D:1,1,1,1 2x2 rows 1 1 columns 1 1"},
        // Quad ignores the primary.
        {Layout::Quad, Slot::Volume3D,
         "A:0,0,1,1 C:0,1,1,1 S:1,0,1,1 3D:1,1,1,1 2x2 rows 1 1 columns 1 1"},
        {static_cast<Layout>(9), Slot::Sagittal,
         "A:0,0,1,1 C:0,1,1,1 S:1,0,1,1 3D:1,1,1,1 2x2 rows 1 1 columns 1 1"},
        {Layout::Single, Slot::Coronal, "C:0,0,1,1 1x1 rows 1 columns 1"},
        {Layout::Single, Slot::Volume3D, "3D:0,0,1,1 1x1 rows 1 columns 1"},
        {Layout::SideBySide, Slot::Axial, "A:0,0,1,1 C:0,1,1,1 1x2 rows 1 columns 1 1"},
        {Layout::SideBySide, Slot::Coronal, "C:0,0,1,1 S:0,1,1,1 1x2 rows 1 columns 1 1"},
        // The companion of sagittal and of the 3D panel is the axial view, on the right.
        {Layout::SideBySide, Slot::Sagittal, "A:0,1,1,1 S:0,0,1,1 1x2 rows 1 columns 1 1"},
        {Layout::SideBySide, Slot::Volume3D, "A:0,1,1,1 3D:0,0,1,1 1x2 rows 1 columns 1 1"},
        {Layout::PrimaryPlusThree, Slot::Coronal,
         "A:0,1,1,1 C:0,0,3,1 S:1,1,1,1 3D:2,1,1,1 3x2 rows 1 1 1 columns 3 1"},
        {Layout::PrimaryPlusThree, Slot::Volume3D,
         "A:0,1,1,1 C:1,1,1,1 S:2,1,1,1 3D:0,0,3,1 3x2 rows 1 1 1 columns 3 1"},
        // A primary outside the four slots counts as axial.
        {Layout::Single, static_cast<Slot>(-1), "A:0,0,1,1 1x1 rows 1 columns 1"},
    };
    // Enums are traced as numbers because some cases hold values that have no enumerator.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(c.layout) << " primary "
                                        << static_cast<int>(c.primary));
        EXPECT_EQ(Describe(ViewportGridSpec(c.layout, c.primary)), c.grid);
    }
}

TEST(ViewportGridSpec, CellsLeftOutStayFresh) {
    // Two visible cells in a single row, which leaves two slots and two row stretches unused.
    const ViewportGrid grid = ViewportGridSpec(Layout::SideBySide, Slot::Axial);
    EXPECT_EQ(grid.cell(Slot::Sagittal), ViewportGridCell{});
    EXPECT_EQ(grid.cell(Slot::Volume3D), ViewportGridCell{});
    // The grid has one row, so rows 1 and 2 must claim no space. A layout that copied a leftover
    // stretch would keep an empty band there.
    EXPECT_EQ(grid.rowStretch[1], 0);
    EXPECT_EQ(grid.rowStretch[2], 0);
}

}  // namespace
}  // namespace velk
