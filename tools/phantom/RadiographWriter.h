#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/phantom/DicomFrame.h"

namespace velk::phantom {

enum class RadiographKind { Panoramic, Cephalometric };

// Every radiograph carries the same marks, so a test can tell how it is shown: its first
// kMarkerRows rows are a band of the brightest value, except a kMarkerRows x kMarkerRows block
// in the top-left corner, which has the value MarkerCornerValue.
inline constexpr int kMarkerRows = 16;

struct RadiographSpec {
    RadiographKind kind = RadiographKind::Panoramic;
    int rows = 0;              // 0: 512 panoramic, 640 cephalometric
    int columns = 0;           // 0: 1024 panoramic, 560 cephalometric
    double pixelSpacing = 0;   // millimetres; 0: 0.1 panoramic, 0.125 cephalometric
    int bitsStored = 12;       // 12 to 16
    bool monochrome1 = false;  // stored inverted, so the picture looks the same once displayed
    TransferSyntax syntax = TransferSyntax::ExplicitLittleEndian;
    std::string studyInstanceUID;   // generated when empty
    std::string seriesInstanceUID;  // generated when empty
    std::string patientName = "Phantom^Radiograph";
    std::string patientId = "PHANTOM-RX";
    std::string studyDate = "20240105";
};

// The spec with its defaults for the kind filled in.
RadiographSpec Resolved(const RadiographSpec& spec);

// The brightest displayed value, and the corner mark's displayed value.
int MaxValue(const RadiographSpec& spec);
int MarkerCornerValue(const RadiographSpec& spec);

// The picture as displayed (MONOCHROME2 values), row by row, the top row first.
std::vector<std::uint16_t> DisplayedPixels(const RadiographSpec& spec);

// Writes dir/panoramic.dcm or dir/cephalometric.dcm and returns its path.
std::filesystem::path WriteRadiograph(const std::filesystem::path& dir, const RadiographSpec& spec);

}  // namespace velk::phantom
