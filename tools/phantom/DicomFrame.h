#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velk::phantom {

enum class TransferSyntax { ExplicitLittleEndian, JpegLsLossless, Jpeg2000Lossless };

// The transfer syntax UID of each choice.
const char* TransferSyntaxUid(TransferSyntax syntax);

inline constexpr const char* kCtImageStorage = "1.2.840.10008.5.1.4.1.1.2";
inline constexpr const char* kDxImageStorage = "1.2.840.10008.5.1.4.1.1.1.1";

// One single-frame grey image and the attributes the viewer reads of it. Empty texts and
// unset optionals are left out of the file.
struct DicomFrame {
    std::string sopClassUID = kCtImageStorage;
    std::string sopInstanceUID;
    std::string studyInstanceUID;
    std::string seriesInstanceUID;
    std::string frameOfReferenceUID;
    std::string modality = "CT";
    std::string imageType = "ORIGINAL\\PRIMARY\\AXIAL";
    std::string studyDescription;
    std::string seriesDescription;
    std::string patientName = "Phantom^Test";
    std::string patientId = "PHANTOM-001";
    std::string studyDate = "20240105";
    std::string studyTime = "101500";
    std::string bodyPart;
    std::string patientOrientation;
    int seriesNumber = 1;
    int instanceNumber = 1;
    std::optional<std::array<double, 3>> position;
    std::optional<std::array<double, 6>> orientation;  // row direction, then column direction
    std::array<double, 2> pixelSpacing{1.0, 1.0};      // between rows, then between columns
    bool imagerPixelSpacing = false;                   // also as ImagerPixelSpacing (projections)
    std::optional<double> sliceThickness;
    std::optional<double> sliceLocation;
    std::optional<std::array<double, 2>> window;   // centre, width
    std::optional<std::array<double, 2>> rescale;  // intercept, slope
    std::string photometric = "MONOCHROME2";
    int bitsStored = 16;
    bool isSigned = true;
    int rows = 0;
    int columns = 0;
    std::vector<std::uint16_t> pixels;  // stored values, row by row, two's complement if signed
    TransferSyntax syntax = TransferSyntax::ExplicitLittleEndian;
};

// The complete file (preamble, meta header, data set) of the frame.
std::string EncodeDicom(const DicomFrame& frame);

// Writes the encoded frame to path through a temporary file in the same folder.
void WriteDicomFile(const std::filesystem::path& path, const DicomFrame& frame);

}  // namespace velk::phantom
