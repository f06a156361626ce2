/*
 * Decodes one JPEG 2000 codestream through OpenJPEG into interleaved 8-bit or 16-bit samples, with
 * a layout describing them. The header is read and compared with the DICOM header before the
 * costly decode, and the decoded planes are checked before they are copied. Failures in decoding a
 * frame become a DicomReadError naming the file, while reading only the header returns nothing
 * instead.
 */
#include "imaging/dicom/Jpeg2000FrameDecoder.h"

#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/Jpeg2000MainHeader.h"
#include "imaging/dicom/OpenJpegSession.h"

#include <cstring>

namespace velk::img {
namespace {

// The header as OpenJPEG reads it, once the main header's segments are known to fit.
std::optional<CodestreamHeader> ReadHeader(OpenJpegSession& session,
                                           std::span<const std::uint8_t> code) {
    // Has to come first, because the session's readHeader lets the library parse the same bytes.
    if (!Jpeg2000MainHeaderFits(code)) return std::nullopt;
    const opj_image_t* image = session.readHeader();
    if (image == nullptr || image->numcomps < 1 || image->comps == nullptr) return std::nullopt;
    const opj_image_comp_t& first = image->comps[0];
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        // The result carries a single size and precision, so all components must share them.
        // Subsampled components, such as chroma with dx = 2, are refused.
        if (comp.dx != 1 || comp.dy != 1 || comp.w != first.w || comp.h != first.h ||
            comp.prec != first.prec || comp.sgnd != first.sgnd)
            return std::nullopt;
    }
    return CodestreamHeader{static_cast<int>(first.w), static_cast<int>(first.h),
                            static_cast<int>(image->numcomps), static_cast<int>(first.prec)};
}

// Every component holds a full plane of samples.
bool HasAllSamples(const opj_image_t& image, const DicomPixelLayout& layout) {
    for (OPJ_UINT32 c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (comp.data == nullptr || comp.w != static_cast<OPJ_UINT32>(layout.columns) ||
            comp.h != static_cast<OPJ_UINT32>(layout.rows))
            return false;
    }
    return true;
}

// OpenJPEG keeps each component as a plane of 32-bit values; the frame interleaves them as
// Sample, keeping the low bits (two's complement for signed data).
template <typename Sample>
void Interleave(const opj_image_t& image, std::size_t pixels, std::uint8_t* out) {
    const std::size_t components = image.numcomps;
    for (std::size_t c = 0; c < components; ++c) {
        const OPJ_INT32* plane = image.comps[c].data;
        for (std::size_t i = 0; i < pixels; ++i) {
            // A signed value of -5 is kept as 65531 in 16 bits or 251 in 8 bits; the reader
            // restores the sign from the stored bits.
            const auto sample = static_cast<Sample>(plane[i]);
            // In an RGB frame, the green sample of pixel 2 goes to index 2 * 3 + 1 = 7.
            std::memcpy(out + (i * components + c) * sizeof(Sample), &sample, sizeof(Sample));
        }
    }
}

}  // namespace

std::optional<CodestreamHeader> ReadJpeg2000Header(std::span<const std::uint8_t> code) {
    OpenJpegSession session(code);
    return ReadHeader(session, code);
}

Jpeg2000Frame DecodeJpeg2000Frame(const std::string& path, std::span<const std::uint8_t> code,
                                  const DicomPixelLayout& header) {
    OpenJpegSession session(code);
    // Uses the same session as the decode below, since OpenJPEG must have read the header before
    // it can decode.
    const auto info = ReadHeader(session, code);
    if (!info) throw DicomReadError(path, "unreadable JPEG 2000 codestream header");
    CheckCodestreamMatchesImage(path, "JPEG 2000", *info, header);

    Jpeg2000Frame frame;
    frame.layout = header;
    // The codestream's precision replaces the bit fields of the DICOM header: 12 bits become 16
    // allocated, 12 stored and high bit 11, which matches samples aligned to bit 0.
    frame.layout.bitsAllocated = info->precision <= 8 ? 8 : 16;
    frame.layout.bitsStored = info->precision;
    frame.layout.highBit = info->precision - 1;
    frame.layout.planarConfiguration = 0;
    // OpenJPEG undoes the component transform itself.
    if (header.samplesPerPixel == 3) frame.layout.photometric = "RGB";

    const opj_image_t* image = session.decode();
    if (image == nullptr) throw DicomReadError(path, "JPEG 2000 decoding failed");
    if (!HasAllSamples(*image, frame.layout))
        throw DicomReadError(path, "JPEG 2000 decoding returned too few samples");
    // The size depends on the photometric interpretation set above: left at YBR_FULL_422, it would
    // count two samples per pixel, but three are written.
    frame.samples.resize(frame.layout.frameBytes());
    const std::size_t pixels =
        static_cast<std::size_t>(header.rows) * static_cast<std::size_t>(header.columns);
    if (frame.layout.bitsAllocated == 8) {
        Interleave<std::uint8_t>(*image, pixels, frame.samples.data());
    } else {
        Interleave<std::uint16_t>(*image, pixels, frame.samples.data());
    }
    return frame;
}

}  // namespace velk::img
