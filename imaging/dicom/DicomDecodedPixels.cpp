/*
 * Parses one file again and turns its pixel data into frames that frame() hands out by index.
 * After checking the file against the header of the scan, the constructor takes one of two paths.
 * JPEG 2000 frames are decoded one by one into vectors of their own; other data is brought to
 * uncompressed form by DCMTK and used as one contiguous buffer. That buffer may belong to file_,
 * which therefore has to live as long as the frames are in use. Both paths set layout_, which
 * describes the decoded samples rather than the stored ones.
 */
#include "imaging/dicom/DicomDecodedPixels.h"

#include "imaging/dicom/DicomCodecRegistry.h"
#include "imaging/dicom/DicomCompression.h"
#include "imaging/dicom/DicomFileLoad.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/Jpeg2000FrameDecoder.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstring>
#include <limits>

namespace velk::img {
namespace {

// Compares the values that determine the size of the pixel data, since the caller planned its
// image from the scan and the file is parsed afresh here.
void CheckSameImage(const DicomFileHeader& scanned, const DicomFileHeader& now) {
    const DicomPixelLayout& a = scanned.layout;
    const DicomPixelLayout& b = now.layout;
    if (a.rows != b.rows || a.columns != b.columns || a.samplesPerPixel != b.samplesPerPixel ||
        a.bitsAllocated != b.bitsAllocated || scanned.numberOfFrames != now.numberOfFrames)
        throw DicomReadError(scanned.path, "the file changed while the series was read");
}

// One byte per pixel, 0 or 1; packed frames follow each other bit after bit.
std::vector<std::uint8_t> UnpackBits(const std::uint8_t* packed, std::size_t pixels) {
    std::vector<std::uint8_t> unpacked(pixels);
    // Bits are taken from the lowest up, so pixel 10 is bit 2 of byte 1. The index runs on across
    // frames, which may start inside a byte: with 3 x 3 images, frame 1 starts at pixel 9, bit 1
    // of byte 1.
    for (std::size_t i = 0; i < pixels; ++i)
        unpacked[i] = static_cast<std::uint8_t>((packed[i / 8] >> (i % 8)) & 1);
    return unpacked;
}

}  // namespace

DicomDecodedPixels::DicomDecodedPixels(const DicomFileHeader& scanned)
    : file_(std::make_unique<DcmFileFormat>()) {
    // Has to come before the load: parsing depends on the unknown VR setting, and
    // chooseRepresentation below needs the registered decoders.
    EnsureDicomCodecsRegistered();
    const std::string& path = scanned.path;
    LoadDicomFile(*file_, path, DCM_MaxReadLength);
    DcmDataset& dataset = *file_->getDataset();
    const DicomFileHeader header = ReadDicomFileHeader(path, dataset);
    CheckSameImage(scanned, header);
    frameCount_ = header.numberOfFrames;

    const E_TransferSyntax xfer = dataset.getOriginalXfer();
    if (CompressionOf(xfer) == DicomCompression::Jpeg2000) {
        decodeJpeg2000(header);
        return;
    }
    if (DcmXfer(xfer).isEncapsulated()) {
        // Decodes within the dataset itself. The canWriteXfer test confirms that an uncompressed
        // form can be had before decodeNative relies on it.
        const OFCondition decoded = dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (decoded.bad() || !dataset.canWriteXfer(EXS_LittleEndianExplicit))
            throw DicomReadError(path,
                                 std::string("cannot decode ") + DcmXfer(xfer).getXferName() +
                                     (decoded.bad() ? std::string(": ") + decoded.text() : ""));
    }
    // The header is read a second time because decoding can change attributes such as the
    // photometric interpretation; the first one still describes the stored form. The byte order is
    // that of the original syntax, which is big endian only for uncompressed data.
    decodeNative(ReadDicomFileHeader(path, dataset), DcmXfer(xfer).isBigEndian());
}

DicomDecodedPixels::~DicomDecodedPixels() = default;

void DicomDecodedPixels::decodeNative(const DicomFileHeader& header, bool bigEndian) {
    const std::string& path = header.path;
    layout_ = header.layout;
    // These two colour forms are defined by the JPEG 2000 transforms, and nothing on this path
    // would turn them back into RGB.
    if (layout_.photometric == "YBR_RCT" || layout_.photometric == "YBR_ICT")
        throw DicomReadError(path, layout_.photometric + " outside JPEG 2000");
    DcmPixelData& pixels = PixelDataOf(path, *file_->getDataset());
    const std::size_t needed = layout_.storedBytes(static_cast<std::size_t>(frameCount_));
    // Zero stands for a size that overflowed. It is tested first because a buffer of any length
    // would pass the comparison that follows.
    if (needed == 0) throw DicomReadError(path, "image dimensions overflow");
    if (pixels.getLength() < needed) throw DicomReadError(path, "truncated pixel data");
    Uint8* bytes = nullptr;
    if (pixels.getUint8Array(bytes).bad() || bytes == nullptr)
        throw DicomReadError(path, "unreadable pixel data");
    native_ = bytes;
    if (layout_.isBitPacked()) {
        unpacked_ = UnpackBits(bytes, static_cast<std::size_t>(layout_.rows) *
                                          static_cast<std::size_t>(layout_.columns) *
                                          static_cast<std::size_t>(frameCount_));
        // From here on the layout describes the unpacked copy, so that the frame offsets in
        // frame() count one byte per pixel.
        layout_.bitsAllocated = 8;
        native_ = unpacked_.data();
    }
    if (bigEndian && layout_.bitsAllocated == 32) {
        // DCMTK swaps 16-bit words of big endian data; 32-bit samples need their halves swapped.
        swapped_.resize(needed);
        // The value 0x11223344 is stored as 11 22 33 44, arrives from DCMTK as 22 11 44 33, and
        // leaves this loop as 44 33 22 11, which is little endian.
        for (std::size_t i = 0; i < needed; i += 4) {
            std::memcpy(&swapped_[i], bytes + i + 2, 2);
            std::memcpy(&swapped_[i + 2], bytes + i, 2);
        }
        native_ = swapped_.data();
    }
}

void DicomDecodedPixels::decodeJpeg2000(const DicomFileHeader& header) {
    const std::string& path = header.path;
    DcmPixelSequence& sequence = PixelSequenceOf(path, *file_->getDataset());
    const std::vector<FragmentRange> frames = FrameFragments(path, sequence, frameCount_);
    // FrameFragments answers with a single range when fragments outnumber frames. That suits a
    // one-frame image, but with 5 fragments for 3 frames it does not tell where each frame begins.
    if (frames.size() != static_cast<std::size_t>(frameCount_))
        throw DicomReadError(path, "unsupported fragment layout for a multi-frame image");
    for (const FragmentRange& fragments : frames) {
        const std::vector<std::uint8_t> code =
            ReadFrameBytes(path, sequence, fragments, std::numeric_limits<std::size_t>::max());
        Jpeg2000Frame frame = DecodeJpeg2000Frame(path, code, header.layout);
        // One layout_ serves all frames, so each must match the one before it; the first has
        // nothing to be compared with.
        if (!jpeg2000Frames_.empty() && frame.layout.bitsAllocated != layout_.bitsAllocated)
            throw DicomReadError(path, "JPEG 2000 frames of different precision");
        layout_ = frame.layout;
        jpeg2000Frames_.push_back(std::move(frame.samples));
    }
    // The samples now live in jpeg2000Frames_, so the parsed file can go. The native path must
    // keep it, because native_ may point into it.
    file_.reset();
}

// The index must lie in 0 .. frameCount() - 1; it is not checked here. The frame count is at least
// 1, so jpeg2000Frames_ is empty only after the native path.
const std::uint8_t* DicomDecodedPixels::frame(int index) const {
    if (!jpeg2000Frames_.empty()) return jpeg2000Frames_[static_cast<std::size_t>(index)].data();
    return native_ + layout_.frameBytes() * static_cast<std::size_t>(index);
}

}  // namespace velk::img
