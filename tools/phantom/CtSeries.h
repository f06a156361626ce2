#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/phantom/DicomFrame.h"

namespace velk::phantom {

// One small synthetic CT series for tests: axial slices of a bright sphere in soft tissue,
// signed 16-bit Hounsfield-like values, rescale slope 1 and intercept 0.
struct CtSeriesSpec {
    std::string patientId = "PHANTOM-001";
    std::string patientName = "Phantom^Test";
    std::string studyInstanceUID;   // generated when empty
    std::string seriesInstanceUID;  // generated when empty
    std::string studyDescription = "CBCT phantom";
    std::string seriesDescription = "Axial 0.5 mm";
    std::string bodyPart = "HEAD";
    std::string studyDate = "20240105";
    int seriesNumber = 1;
    int slices = 8;
    int rows = 64;
    int columns = 64;
    double pixelSpacingMm = 0.5;
    double sliceSpacingMm = 0.5;
    TransferSyntax syntax = TransferSyntax::ExplicitLittleEndian;
};

struct DicomFile {
    std::string sopInstanceUID;
    std::string bytes;  // a complete DICOM file
};

// The slices of the series, in ascending slice position. Fills the spec's missing UIDs.
std::vector<DicomFile> MakeCtSeries(CtSeriesSpec& spec);

// Writes each file as <folder>/<index>.dcm, counting from 1.
void WriteDicomFiles(const std::filesystem::path& folder, const std::vector<DicomFile>& files);

}  // namespace velk::phantom
