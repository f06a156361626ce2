#pragma once

#include <QString>

#include <cstddef>

#include "imaging/core/Image.h"
#include "viewer/state/ViewMode.h"

namespace velk {

// How a loaded image is shown: a volume in MPR, anything else in the 2D review, a
// panoramic radiograph there flipped and upright; with the header's note and the number of
// single images in the series the image was the first of.
struct DicomFallbackDisplay {
    bool volumetric = false;
    ViewMode mode = ViewMode::None;
    bool mirror = false;
    bool flip = false;
    bool panoramaUpright = false;
    QString note;
    std::size_t seriesImages = 1;
};

// seriesImages: the count of single images in the series that image is the first of (see
// LoadedDicomSeries); modality: the study's modality text, replaced by the series' when it has
// one; seriesText: the series description.
DicomFallbackDisplay PlanDicomFallbackDisplay(const img::ImagePtr& image, std::size_t seriesImages,
                                              const QString& modality,
                                              const QString& seriesInstanceUID,
                                              const QString& seriesText);

// "Loaded volume from <source>: <uid>" or "Loaded in 2D mode from <source>: <uid>", followed by
// " The series holds <n> images; the first is shown." when it holds more than one.
QString DicomFallbackStatusText(const DicomFallbackDisplay& display, const QString& sourceLabel,
                                const QString& studyInstanceUID);

}  // namespace velk
