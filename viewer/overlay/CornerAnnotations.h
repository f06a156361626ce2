#pragma once

#include "imaging/core/Vec3.h"

#include <QString>

#include <array>
#include <optional>

namespace velk {

// A view's slice position as its stepper gives it.
struct SlicePosition {
    int position = 0;  // 0-based
    int steps = 0;
};

// What the four corner blocks of one MPR view are made of; an empty or missing source leaves
// its line out.
struct CornerAnnotationSources {
    QString patientName;
    QString studyInstanceUid;
    QString modality;
    QString studyDate;
    QString seriesDescription;
    std::optional<SlicePosition> slice;
    std::optional<double> locationMm;  // the crosshair along the view's normal
    double window = 0.0;
    double level = 0.0;
    bool slabOn = false;
    int halfSlices = 0;
    double sliceSpacingMm = 0.0;
    QString slabMethod;                  // the slab method selector's current text
    std::optional<img::Vec3> crosshair;  // while valid
};

// The top-left, top-right, bottom-left and bottom-right blocks, lines joined by "\n".
std::array<QString, 4> CornerAnnotationTexts(const CornerAnnotationSources& sources);

}  // namespace velk
