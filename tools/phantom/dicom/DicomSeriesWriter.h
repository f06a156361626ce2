#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velk::phantom {

// One synthetic CT series: axial slices of a bright sphere in soft tissue, signed 16-bit
// Hounsfield-like values, rescale slope 1 and intercept 0.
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
};

struct DicomFile {
    std::string sopInstanceUID;
    std::string bytes;  // a complete Part 10 file
};

// A fresh UID below the 2.25 root (a random 128-bit integer).
std::string NewDicomUid();

// The slices of the series, in ascending slice position. Fills the spec's missing UIDs.
std::vector<DicomFile> MakeCtSeries(CtSeriesSpec& spec);

// Writes each file as <folder>/<index>.dcm.
void WriteDicomFiles(const std::filesystem::path& folder, const std::vector<DicomFile>& files);

}  // namespace velk::phantom
