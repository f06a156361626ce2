#include "imaging/dicom/Jpeg2000FrameDecoder.h"

#include "imaging/dicom/DicomReadError.h"

#include <gdcmDataElement.h>
#include <gdcmJPEG2000Codec.h>
#include <gdcmPhotometricInterpretation.h>
#include <gdcmPixelFormat.h>
#include <gdcmSequenceOfFragments.h>
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace velk::img {
namespace {

struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T bytes, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->offset >= stream->size) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(bytes, stream->size - stream->offset);
    std::memcpy(buffer, stream->data + stream->offset, n);
    stream->offset += n;
    return n;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T bytes, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (bytes < 0) return -1;
    const std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(bytes), stream->size - stream->offset);
    stream->offset += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL SeekMemory(OPJ_OFF_T position, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (position < 0 || static_cast<std::size_t>(position) > stream->size) return OPJ_FALSE;
    stream->offset = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

void Quiet(const char*, void*) {}

bool IsJp2File(const std::vector<std::uint8_t>& code) {
    static const std::uint8_t magic[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                         0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    return code.size() >= sizeof(magic) && std::memcmp(code.data(), magic, sizeof(magic)) == 0;
}

struct CodestreamInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
    bool isSigned = false;
};

// Reads the main header with OpenJPEG, as GDCM will, and returns nothing when it is unusable.
std::optional<CodestreamInfo> ReadCodestreamHeader(const std::vector<std::uint8_t>& code) {
    using Codec = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
    using Stream = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;
    Codec codec(opj_create_decompress(IsJp2File(code) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K),
                &opj_destroy_codec);
    if (!codec) return std::nullopt;
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) return std::nullopt;

    MemoryStream memory{code.data(), code.size(), 0};
    Stream stream(opj_stream_create(64 * 1024, OPJ_TRUE), &opj_stream_destroy);
    if (!stream) return std::nullopt;
    opj_stream_set_user_data(stream.get(), &memory, nullptr);
    opj_stream_set_user_data_length(stream.get(), code.size());
    opj_stream_set_read_function(stream.get(), ReadMemory);
    opj_stream_set_skip_function(stream.get(), SkipMemory);
    opj_stream_set_seek_function(stream.get(), SeekMemory);

    opj_image_t* raw = nullptr;
    if (!opj_read_header(stream.get(), codec.get(), &raw) || raw == nullptr) {
        if (raw) opj_image_destroy(raw);
        return std::nullopt;
    }
    std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(raw, &opj_image_destroy);
    if (image->numcomps < 1 || image->comps == nullptr) return std::nullopt;
    CodestreamInfo info;
    info.components = static_cast<int>(image->numcomps);
    const opj_image_comp_t& first = image->comps[0];
    info.width = static_cast<int>(first.w);
    info.height = static_cast<int>(first.h);
    info.precision = static_cast<int>(first.prec);
    info.isSigned = first.sgnd != 0;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx != 1 || comp.dy != 1 || comp.w != first.w || comp.h != first.h ||
            comp.prec != first.prec || comp.sgnd != first.sgnd)
            return std::nullopt;
    }
    return info;
}

// GDCM trims the buffer back to its last 0xD9 byte and asserts that one exists.
bool EndsWithEndOfCodestream(const std::vector<std::uint8_t>& code) {
    auto end = code.size();
    while (end > 0 && code[end - 1] != 0xD9) --end;
    return end >= 2 && code[end - 2] == 0xFF;
}

}  // namespace

Jpeg2000Frame DecodeJpeg2000Frame(const std::string& path, const std::vector<std::uint8_t>& code,
                                  const DicomPixelLayout& header) {
    if (!EndsWithEndOfCodestream(code))
        throw DicomReadError(path, "JPEG 2000 data without an end-of-codestream marker");
    const auto info = ReadCodestreamHeader(code);
    if (!info) throw DicomReadError(path, "unreadable JPEG 2000 codestream header");
    if (info->width != header.columns || info->height != header.rows ||
        info->components != header.samplesPerPixel)
        throw DicomReadError(path, "JPEG 2000 codestream does not match the image header");
    if (info->precision < 1 || info->precision > 16 || info->precision > header.bitsAllocated)
        throw DicomReadError(path, "unsupported JPEG 2000 sample precision");

    Jpeg2000Frame frame;
    frame.layout = header;
    frame.layout.bitsAllocated = info->precision <= 8 ? 8 : 16;
    frame.layout.bitsStored = info->precision;
    frame.layout.highBit = info->precision - 1;
    frame.layout.planarConfiguration = 0;
    // OpenJPEG undoes the component transform itself.
    if (header.samplesPerPixel == 3) frame.layout.photometric = "RGB";

    gdcm::JPEG2000Codec codec;
    const unsigned int dims[3] = {static_cast<unsigned int>(header.columns),
                                  static_cast<unsigned int>(header.rows), 1};
    codec.SetNumberOfDimensions(2);
    codec.SetDimensions(dims);
    const auto precision = static_cast<unsigned short>(info->precision);
    codec.SetPixelFormat(gdcm::PixelFormat(static_cast<unsigned short>(header.samplesPerPixel),
                                           static_cast<unsigned short>(frame.layout.bitsAllocated),
                                           precision, static_cast<unsigned short>(precision - 1),
                                           info->isSigned ? 1 : 0));
    codec.SetPhotometricInterpretation(header.samplesPerPixel == 3
                                           ? gdcm::PhotometricInterpretation::RGB
                                           : gdcm::PhotometricInterpretation::MONOCHROME2);
    codec.SetPlanarConfiguration(0);
    codec.SetNeedByteSwap(false);

    gdcm::SmartPointer<gdcm::SequenceOfFragments> fragments = new gdcm::SequenceOfFragments;
    gdcm::Fragment fragment;
    fragment.SetByteValue(reinterpret_cast<const char*>(code.data()),
                          static_cast<uint32_t>(code.size()));
    fragments->AddFragment(fragment);
    gdcm::DataElement in(gdcm::Tag(0x7fe0, 0x0010));
    in.SetValue(*fragments);
    gdcm::DataElement out;
    if (!codec.Decode(in, out)) throw DicomReadError(path, "JPEG 2000 decoding failed");
    const gdcm::ByteValue* bytes = out.GetByteValue();
    const std::size_t expected = frame.layout.frameBytes();
    if (bytes == nullptr || bytes->GetLength() < expected)
        throw DicomReadError(path, "JPEG 2000 decoding returned too few samples");
    frame.samples.assign(bytes->GetPointer(), bytes->GetPointer() + expected);
    return frame;
}

}  // namespace velk::img
