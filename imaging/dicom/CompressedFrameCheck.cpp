/*
 * Checks each compressed frame against the DICOM header before decoding. The transfer syntax
 * decides the path: uncompressed data returns at once, unsupported syntaxes throw, RLE frames are
 * judged by length alone, and the remaining codecs by parsing the codestream header. The first
 * frame that fails ends the check with an exception.
 */
#include "imaging/dicom/CompressedFrameCheck.h"

#include "imaging/dicom/CodestreamHeader.h"
#include "imaging/dicom/DicomCompression.h"
#include "imaging/dicom/DicomPixelData.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/Jpeg2000FrameDecoder.h"
#include "imaging/dicom/JpegFrameHeader.h"

#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcfcache.h>

#include <limits>

namespace velk::img {
namespace {

// Main headers come first and are short; a frame whose header lies further in is read whole.
constexpr std::size_t kHeaderProbeBytes = 4096;

// Every codec but JPEG 2000 goes to the JPEG reader, so the caller must have sorted out RLE,
// uncompressed and unsupported data first.
std::optional<CodestreamHeader> ReadHeader(DicomCompression compression,
                                           std::span<const std::uint8_t> code) {
    return compression == DicomCompression::Jpeg2000 ? ReadJpeg2000Header(code)
                                                     : ReadJpegFrameHeader(code);
}

void CheckCodestream(const DicomFileHeader& header, DicomCompression compression,
                     DcmPixelSequence& sequence, FragmentRange frame, DcmFileCache& cache) {
    const std::string& path = header.path;
    const auto start = ReadFrameBytes(path, sequence, frame, kHeaderProbeBytes, &cache);
    auto codestream = ReadHeader(compression, start);
    // A second read makes sense only if the frame holds more than the probe returned; otherwise
    // the same bytes would fail again. The bytes need to live only for this call, as the header
    // returned holds plain integers.
    if (!codestream && FrameLength(path, sequence, frame) > start.size())
        codestream = ReadHeader(
            compression,
            ReadFrameBytes(path, sequence, frame, std::numeric_limits<std::size_t>::max(), &cache));
    const std::string format = CompressionName(compression);
    if (!codestream) throw DicomReadError(path, "unreadable " + format + " codestream header");
    CheckCodestreamMatchesImage(path, format, *codestream, header.layout);
}

// RLE keeps one segment per byte of a sample after a 64-byte header, and a two-byte run
// expands to at most 128 bytes: fewer bytes than that cannot make the image.
void CheckRleLength(const DicomFileHeader& header, DcmPixelSequence& sequence,
                    FragmentRange frame) {
    const DicomPixelLayout& layout = header.layout;
    // Widened before multiplying, since the product of two large int dimensions could overflow.
    const std::size_t pixels =
        static_cast<std::size_t>(layout.rows) * static_cast<std::size_t>(layout.columns);
    const std::size_t segments =
        static_cast<std::size_t>(layout.samplesPerPixel) * layout.bytesPerSample();
    // Each segment needs one two-byte run per 128 pixels, rounded up. For 512 x 512 pixels with
    // one two-byte sample, that is 2 segments of 2048 runs: 64 + 2 * 2 * 2048 = 8256 bytes.
    const std::size_t fewest = 64 + segments * 2 * ((pixels + 127) / 128);
    if (FrameLength(header.path, sequence, frame) < fewest)
        throw DicomReadError(header.path, "truncated pixel data");
}

}  // namespace

void CheckCompressedFrames(const DicomFileHeader& header, DcmDataset& dataset) {
    // The syntax the dataset was read in, which is the one its stored frames are encoded with.
    const E_TransferSyntax xfer = dataset.getOriginalXfer();
    const DicomCompression compression = CompressionOf(xfer);
    // Must come before the pixel sequence is fetched, because uncompressed pixel data has no
    // fragments.
    if (compression == DicomCompression::None) return;
    if (compression == DicomCompression::Unsupported)
        throw DicomReadError(header.path,
                             std::string("cannot decode ") + DcmXfer(xfer).getXferName());
    DcmPixelSequence& sequence = PixelSequenceOf(header.path, dataset);
    // One cache is shared by all frames, so the file need not be reopened for each codestream
    // read.
    DcmFileCache cache;
    for (const FragmentRange& frame :
         FrameFragments(header.path, sequence, header.numberOfFrames)) {
        if (compression == DicomCompression::Rle) {
            CheckRleLength(header, sequence, frame);
        } else {
            CheckCodestream(header, compression, sequence, frame, cache);
        }
    }
}

}  // namespace velk::img
