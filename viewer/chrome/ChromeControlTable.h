#pragma once

#include <vector>

class QWidget;

namespace velk {

struct ToolRailControls;

// Whether a control of the tool rail takes input in MPR and in the 2D review. Without a study
// the rail is hidden, so the table has no column for it.
struct ChromeControlRow {
    QWidget* control;
    bool inMpr;
    bool inTwoD;
};

// The rail's controls whose use the view mode decides. The slab's method and thickness are not
// among them: they follow the slab switch too.
std::vector<ChromeControlRow> ChromeControlRows(const ToolRailControls& rail);

}  // namespace velk
