/*
 * Pairs rail controls with one flag per view mode; PrepareRail walks the rows and enables each
 * control from the current mode's column.
 */
#include "viewer/chrome/ChromeControlTable.h"

#include "viewer/chrome/ToolRail.h"

#include <QToolButton>

namespace velk {

std::vector<ChromeControlRow> ChromeControlRows(const ToolRailControls& rail) {
    // Flags read MPR first, then 2D: {rail.invert, false, true} is disabled on a volume.
    return {
        {rail.windowLevel, true, true}, {rail.pan, true, true},
        {rail.zoom, true, true},        {rail.fitToView, true, true},
        {rail.resetView, true, true},   {rail.scroll, true, false},
        {rail.mprLines, true, false},   {rail.mprRotate, true, false},
        {rail.thickSlab, true, false},  {rail.planes[0], true, false},
        {rail.planes[1], true, false},  {rail.planes[2], true, false},
        {rail.previous, true, false},   {rail.next, true, false},
        {rail.invert, false, true},
    };
}

}  // namespace velk
