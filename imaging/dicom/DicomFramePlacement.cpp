/*
 * Works out where frames lie in the patient and how their stored values are rescaled.
 * ReadFramePlacements chooses between one placement per frame and a single one for all, and
 * ReadPlacement fills each of them. The source is looked up separately for each macro, so a frame
 * can take its position from its own item and its pixel spacing from the shared groups.
 */
#include "imaging/dicom/DicomFramePlacement.h"

#include "imaging/dicom/DicomAttributes.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <initializer_list>

namespace velk::img {
namespace {

std::optional<std::array<Vec3, 2>> OrientationOf(DcmItem& item) {
    // The attribute holds six numbers: 0 to 2 are the row direction, 3 to 5 the column direction.
    const auto row = TripleOf(item, DCM_ImageOrientationPatient, 0);
    const auto column = TripleOf(item, DCM_ImageOrientationPatient, 3);
    if (!row || !column) return std::nullopt;
    const Vec3 r = unit(*row);
    const Vec3 c = unit(*column);
    // For unit vectors the norm of the cross product is the sine of the angle between them. Axes
    // less than 30 degrees from parallel or opposite are refused (20 degrees gives about 0.34),
    // while small departures from a right angle pass.
    if (norm(r) == 0.0 || norm(c) == 0.0 || norm(cross(r, c)) < 0.5) return std::nullopt;
    return std::array<Vec3, 2>{r, c};
}

std::optional<std::array<double, 2>> PixelSpacingOf(DcmItem& item) {
    const auto rowSpacing = DecimalOf(item, DCM_PixelSpacing, 0);
    const auto columnSpacing = DecimalOf(item, DCM_PixelSpacing, 1);
    if (!rowSpacing || !columnSpacing || *rowSpacing <= 0.0 || *columnSpacing <= 0.0)
        return std::nullopt;
    return std::array<double, 2>{*rowSpacing, *columnSpacing};
}

// The item of a functional group macro: from the first of groups that holds it, else the
// dataset, where images without functional groups keep the same attributes.
DcmItem& MacroItem(std::initializer_list<DcmItem*> groups, const DcmTagKey& macro,
                   DcmItem& dataset) {
    // The first macro item found settles the search, even if it lacks the attribute the caller
    // wants. Null groups are passed over.
    for (DcmItem* group : groups)
        if (group != nullptr)
            if (DcmItem* item = FirstItemOf(*group, macro)) return *item;
    return dataset;
}

DicomFramePlacement ReadPlacement(std::initializer_list<DcmItem*> groups, DcmItem& dataset) {
    DicomFramePlacement placement;
    placement.position =
        TripleOf(MacroItem(groups, DCM_PlanePositionSequence, dataset), DCM_ImagePositionPatient);
    placement.orientation = OrientationOf(MacroItem(groups, DCM_PlaneOrientationSequence, dataset));
    DcmItem& measures = MacroItem(groups, DCM_PixelMeasuresSequence, dataset);
    placement.pixelSpacing = PixelSpacingOf(measures);
    placement.spacingBetweenSlices = DecimalOf(measures, DCM_SpacingBetweenSlices);
    DcmItem& rescale = MacroItem(groups, DCM_PixelValueTransformationSequence, dataset);
    placement.rescaleSlope = DecimalOf(rescale, DCM_RescaleSlope).value_or(1.0);
    // A slope of zero would turn every stored value into the intercept, so it is treated as
    // absent.
    if (placement.rescaleSlope == 0.0) placement.rescaleSlope = 1.0;
    placement.rescaleIntercept = DecimalOf(rescale, DCM_RescaleIntercept).value_or(0.0);
    return placement;
}

}  // namespace

std::vector<DicomFramePlacement> ReadFramePlacements(DcmItem& dataset, int frames) {
    DcmItem* shared = FirstItemOf(dataset, DCM_SharedFunctionalGroupsSequence);
    DcmSequenceOfItems* perFrame = nullptr;
    if (dataset.findAndGetSequence(DCM_PerFrameFunctionalGroupsSequence, perFrame).bad())
        perFrame = nullptr;
    // An image without per-frame groups counts zero items and so takes the single placement below.
    // This relies on frames being at least 1, which also means that perFrame is not null after
    // that return.
    const unsigned long items = perFrame != nullptr ? perFrame->card() : 0;
    // Bounded by the items the file holds, never by the frame count it claims.
    if (items < static_cast<unsigned long>(frames))
        return {ReadPlacement({items > 0 ? perFrame->getItem(0) : nullptr, shared}, dataset)};
    std::vector<DicomFramePlacement> placements;
    placements.reserve(static_cast<std::size_t>(frames));
    // Walked item after item: looking each up by its index would be quadratic in the frames.
    DcmObject* item = perFrame->nextInContainer(nullptr);
    // The count tested above provides an item for each frame; items beyond the last frame are
    // ignored.
    for (int frame = 0; frame < frames; ++frame, item = perFrame->nextInContainer(item))
        placements.push_back(ReadPlacement({static_cast<DcmItem*>(item), shared}, dataset));
    return placements;
}

}  // namespace velk::img
