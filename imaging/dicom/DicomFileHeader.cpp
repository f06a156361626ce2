#include "imaging/dicom/DicomFileHeader.h"

#include "imaging/dicom/CompressedFrameCheck.h"
#include "imaging/dicom/DicomCodecRegistry.h"
#include "imaging/dicom/DicomReadError.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cmath>

namespace velk::img {
namespace {

std::optional<long> IntegerOf(DcmDataset& dataset, const DcmTagKey& tag) {
    Sint32 value = 0;
    if (dataset.findAndGetSint32(tag, value).good()) return value;
    Uint16 unsignedValue = 0;
    if (dataset.findAndGetUint16(tag, unsignedValue).good()) return unsignedValue;
    return std::nullopt;
}

std::optional<double> DecimalOf(DcmDataset& dataset, const DcmTagKey& tag, unsigned long pos = 0) {
    Float64 value = 0;
    if (dataset.findAndGetFloat64(tag, value, pos).good() && std::isfinite(value)) return value;
    return std::nullopt;
}

std::string TextOf(DcmDataset& dataset, const DcmTagKey& tag) {
    OFString value;
    if (dataset.findAndGetOFString(tag, value).good()) return value.c_str();
    return {};
}

std::optional<Vec3> TripleOf(DcmDataset& dataset, const DcmTagKey& tag, unsigned long first) {
    Vec3 v;
    for (int axis = 0; axis < 3; ++axis) {
        const auto value = DecimalOf(dataset, tag, first + static_cast<unsigned long>(axis));
        if (!value) return std::nullopt;
        v[axis] = *value;
    }
    return v;
}

std::optional<std::array<Vec3, 2>> OrientationOf(DcmDataset& dataset) {
    const auto row = TripleOf(dataset, DCM_ImageOrientationPatient, 0);
    const auto column = TripleOf(dataset, DCM_ImageOrientationPatient, 3);
    if (!row || !column) return std::nullopt;
    const Vec3 r = unit(*row);
    const Vec3 c = unit(*column);
    if (norm(r) == 0.0 || norm(c) == 0.0 || norm(cross(r, c)) < 0.5) return std::nullopt;
    return std::array<Vec3, 2>{r, c};
}

std::optional<std::array<double, 2>> PixelSpacingOf(DcmDataset& dataset) {
    const auto rowSpacing = DecimalOf(dataset, DCM_PixelSpacing, 0);
    const auto columnSpacing = DecimalOf(dataset, DCM_PixelSpacing, 1);
    if (!rowSpacing || !columnSpacing || *rowSpacing <= 0.0 || *columnSpacing <= 0.0)
        return std::nullopt;
    return std::array<double, 2>{*rowSpacing, *columnSpacing};
}

std::optional<VoiWindow> VoiWindowOf(DcmDataset& dataset) {
    const auto centre = DecimalOf(dataset, DCM_WindowCenter);
    const auto width = DecimalOf(dataset, DCM_WindowWidth);
    if (!centre || !width || *width <= 0.0) return std::nullopt;
    return VoiWindow{*centre, *width};
}

}  // namespace

DicomFileHeader ReadDicomFileHeader(const std::string& path, DcmDataset& dataset) {
    DicomFileHeader header;
    header.path = path;
    if (!dataset.tagExists(DCM_PixelData)) throw DicomReadError(path, "no pixel data");
    header.seriesInstanceUid = TextOf(dataset, DCM_SeriesInstanceUID);
    DicomPixelLayout& layout = header.layout;
    layout.rows = static_cast<int>(IntegerOf(dataset, DCM_Rows).value_or(0));
    layout.columns = static_cast<int>(IntegerOf(dataset, DCM_Columns).value_or(0));
    layout.samplesPerPixel = static_cast<int>(IntegerOf(dataset, DCM_SamplesPerPixel).value_or(1));
    layout.bitsAllocated = static_cast<int>(IntegerOf(dataset, DCM_BitsAllocated).value_or(0));
    layout.bitsStored =
        static_cast<int>(IntegerOf(dataset, DCM_BitsStored).value_or(layout.bitsAllocated));
    layout.highBit =
        static_cast<int>(IntegerOf(dataset, DCM_HighBit).value_or(layout.bitsStored - 1));
    layout.pixelRepresentation =
        static_cast<int>(IntegerOf(dataset, DCM_PixelRepresentation).value_or(0));
    layout.planarConfiguration =
        static_cast<int>(IntegerOf(dataset, DCM_PlanarConfiguration).value_or(0));
    layout.photometric = TextOf(dataset, DCM_PhotometricInterpretation);
    if (const std::string why = layout.unsupportedReason(); !why.empty())
        throw DicomReadError(path, why);

    const long frames = IntegerOf(dataset, DCM_NumberOfFrames).value_or(1);
    if (frames < 1) throw DicomReadError(path, "invalid number of frames");
    header.numberOfFrames = static_cast<int>(frames);
    header.position = TripleOf(dataset, DCM_ImagePositionPatient, 0);
    header.orientation = OrientationOf(dataset);
    header.pixelSpacing = PixelSpacingOf(dataset);
    header.spacingBetweenSlices = DecimalOf(dataset, DCM_SpacingBetweenSlices);
    header.instanceNumber = IntegerOf(dataset, DCM_InstanceNumber).value_or(0);
    header.rescaleSlope = DecimalOf(dataset, DCM_RescaleSlope).value_or(1.0);
    if (header.rescaleSlope == 0.0) header.rescaleSlope = 1.0;
    header.rescaleIntercept = DecimalOf(dataset, DCM_RescaleIntercept).value_or(0.0);
    header.voiWindow = VoiWindowOf(dataset);
    return header;
}

DicomFileHeader ReadDicomFileHeader(const std::string& path) {
    EnsureDicomCodecsRegistered();
    DcmFileFormat file;
    // Values above 4 KiB stay on disk: the scan reads headers only.
    const OFCondition status = file.loadFile(path.c_str(), EXS_Unknown, EGL_noChange, 4096);
    if (status.bad()) throw DicomReadError(path, status.text());
    DcmDataset& dataset = *file.getDataset();
    DicomFileHeader header = ReadDicomFileHeader(path, dataset);
    if (DcmXfer(dataset.getOriginalXfer()).isEncapsulated()) {
        CheckCompressedFrames(header, dataset);
        return header;
    }
    DcmElement* pixels = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, pixels).good() && pixels != nullptr)
        header.nativePixelBytes = pixels->getLength();
    return header;
}

}  // namespace velk::img
