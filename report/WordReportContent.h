#pragma once

#include <string>
#include <vector>

#include "reading/KeyImage.h"

namespace velk {

// One row of the findings table; UTF-8, formatted for display.
struct FindingRow {
    std::string site;
    std::string finding;
    std::string note;
};

// One row of the measurements table; UTF-8, formatted for display.
struct MeasurementRow {
    std::string number;
    std::string measurement;
    std::string value;
    std::string view;
};

// What a reading appends to the study's Word report.
struct WordReportContent {
    std::string title;
    std::string subtitle;
    std::vector<FindingRow> findings;
    std::vector<MeasurementRow> measurements;
    std::vector<KeyImage> keyImages;
};

}  // namespace velk
