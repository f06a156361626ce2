#pragma once

// Multi-frame images whose geometry lives in the functional groups, as enhanced CT keeps it.

#include "dicom_test_files.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::test {

struct EnhancedImage {
    // One per frame that has a plane position of its own; frames past them have none.
    std::vector<std::string> framePositions;
    int frames = 0;  // 0: as many as framePositions
    std::string orientation = "1\\0\\0\\0\\1\\0";
    std::string pixelSpacing = "0.5\\0.25";
    std::string intercept = "0";
    // Per-frame intercepts that override the shared one, by frame; empty text keeps it.
    std::vector<std::string> frameIntercepts;
};

inline std::vector<std::string> PositionsAtZ(const std::vector<double>& zs) {
    std::vector<std::string> positions;
    for (double z : zs) positions.push_back("10\\20\\" + std::to_string(z));
    return positions;
}

// 3 columns x 4 rows per frame, samples numbered through all frames (DicomSlice's pixels).
inline void WriteEnhancedImage(const std::filesystem::path& path, const EnhancedImage& image) {
    DicomSlice base;
    base.z = std::nullopt;
    base.frames = image.frames > 0 ? image.frames : static_cast<int>(image.framePositions.size());
    WriteDicomSlice(path, base);
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    DcmDataset& d = *file.getDataset();
    d.putAndInsertString(DCM_SOPClassUID, UID_EnhancedCTImageStorage);
    for (const DcmTagKey& tag :
         {DCM_ImageOrientationPatient, DCM_PixelSpacing, DCM_RescaleSlope, DCM_RescaleIntercept})
        delete d.remove(tag);
    DcmItem* shared = nullptr;
    DcmItem* macro = nullptr;
    ASSERT_TRUE(d.findOrCreateSequenceItem(DCM_SharedFunctionalGroupsSequence, shared).good());
    shared->findOrCreateSequenceItem(DCM_PlaneOrientationSequence, macro);
    macro->putAndInsertString(DCM_ImageOrientationPatient, image.orientation.c_str());
    shared->findOrCreateSequenceItem(DCM_PixelMeasuresSequence, macro);
    macro->putAndInsertString(DCM_PixelSpacing, image.pixelSpacing.c_str());
    shared->findOrCreateSequenceItem(DCM_PixelValueTransformationSequence, macro);
    macro->putAndInsertString(DCM_RescaleSlope, "1");
    macro->putAndInsertString(DCM_RescaleIntercept, image.intercept.c_str());
    for (std::size_t f = 0; f < image.framePositions.size(); ++f) {
        DcmItem* frame = nullptr;
        ASSERT_TRUE(d.findOrCreateSequenceItem(DCM_PerFrameFunctionalGroupsSequence, frame,
                                               static_cast<long>(f))
                        .good());
        frame->findOrCreateSequenceItem(DCM_PlanePositionSequence, macro);
        macro->putAndInsertString(DCM_ImagePositionPatient, image.framePositions[f].c_str());
        if (f < image.frameIntercepts.size() && !image.frameIntercepts[f].empty()) {
            frame->findOrCreateSequenceItem(DCM_PixelValueTransformationSequence, macro);
            macro->putAndInsertString(DCM_RescaleSlope, "1");
            macro->putAndInsertString(DCM_RescaleIntercept, image.frameIntercepts[f].c_str());
        }
    }
    ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

}  // namespace velk::test
