/*
 * Collects what has to be known of an image before its pixels are decoded: layout, frame count,
 * placements, window and series identity. The overload that takes a dataset does the extraction
 * and throws when the layout or the frame count cannot be used; the decoding step calls it too, to
 * compare and refresh the header. The overload that takes a path parses the file first, then
 * either checks the compressed frames or records the length of native pixel data.
 */
#include "imaging/dicom/DicomFileHeader.h"

#include "imaging/dicom/CompressedFrameCheck.h"
#include "imaging/dicom/DicomAttributes.h"
#include "imaging/dicom/DicomCodecRegistry.h"
#include "imaging/dicom/DicomFileLoad.h"
#include "imaging/dicom/DicomReadError.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <charconv>
#include <limits>

namespace velk::img {
namespace {

// Number of Frames says how much pixel data there is: absent or empty means one frame, and
// anything but a whole positive number is refused rather than read by its leading digits.
int FramesOf(const std::string& path, DcmDataset& dataset) {
    OFString stored;
    // The whole value is fetched, not just its first component, so two values joined by a
    // backslash are refused below instead of passing as the first one.
    if (dataset.findAndGetOFStringArray(DCM_NumberOfFrames, stored).bad()) return 1;
    std::string_view text(stored.c_str(), stored.length());
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return 1;
    // A decimal integer may carry a plus sign in DICOM, but from_chars does not accept one.
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    long long frames = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), frames);
    // Each test catches a different case: a lone "+" leaves no digits, "12a" and "1.5" stop before
    // the end, "-3" parses but is below 1, and 3000000000 fits long long but not int.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        frames < 1 || frames > std::numeric_limits<int>::max())
        throw DicomReadError(path, "invalid number of frames \"" + std::string(text) + "\"");
    return static_cast<int>(frames);
}

// Reads position 0 of both attributes, so the first of several stored windows is used. A window
// without a positive width counts as none.
std::optional<VoiWindow> VoiWindowOf(DcmDataset& dataset) {
    const auto centre = DecimalOf(dataset, DCM_WindowCenter);
    const auto width = DecimalOf(dataset, DCM_WindowWidth);
    if (!centre || !width || *width <= 0.0) return std::nullopt;
    return VoiWindow{*centre, *width};
}

}  // namespace

// The size test fails for a multi-frame image that has one placement for all frames, even if that
// one is complete. A single-frame image passes when its only placement has both position and
// orientation.
bool DicomFileHeader::placesEachFrame() const {
    return placements.size() == static_cast<std::size_t>(numberOfFrames) &&
           std::all_of(placements.begin(), placements.end(),
                       [](const DicomFramePlacement& p) { return p.isPlaced(); });
}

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
    // The fallbacks build on each other, so the order of these reads matters: if only 16 allocated
    // bits are given, 16 bits are stored and the high bit is 15.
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

    // Must come before the placements, whose number depends on it.
    header.numberOfFrames = FramesOf(path, dataset);
    header.placements = ReadFramePlacements(dataset, header.numberOfFrames);
    header.instanceNumber = IntegerOf(dataset, DCM_InstanceNumber).value_or(0);
    header.voiWindow = VoiWindowOf(dataset);
    return header;
}

DicomFileHeader ReadDicomFileHeader(const std::string& path) {
    // Parsing below already depends on the unknown VR setting made here.
    EnsureDicomCodecsRegistered();
    DcmFileFormat file;
    // Values above 4 KiB stay on disk: the scan reads headers only.
    LoadDicomFile(file, path, 4096);
    DcmDataset& dataset = *file.getDataset();
    DicomFileHeader header = ReadDicomFileHeader(path, dataset);
    if (DcmXfer(dataset.getOriginalXfer()).isEncapsulated()) {
        // Runs while the parsed file is still alive, since the fragments are reached through its
        // dataset.
        CheckCompressedFrames(header, dataset);
        return header;
    }
    // Only the length is asked for, so the pixel value itself is not loaded. If the element cannot
    // be fetched, nativePixelBytes stays empty.
    DcmElement* pixels = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, pixels).good() && pixels != nullptr)
        header.nativePixelBytes = pixels->getLength();
    return header;
}

}  // namespace velk::img
