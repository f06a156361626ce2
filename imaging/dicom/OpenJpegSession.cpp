/*
 * Feeds OpenJPEG from memory through callbacks that share one read position in source_. The
 * constructor sets ready_ only after the whole setup succeeded. readHeader comes first and yields
 * an image once; decode then fills that same image, which the session keeps owning. A failed read
 * or decode clears ready_, and from then on both return null.
 */
#include "imaging/dicom/OpenJpegSession.h"

#include "imaging/dicom/Jpeg2000MainHeader.h"

#include <algorithm>
#include <cstring>

namespace velk::img {
namespace {

void Ignore(const char*, void*) {}

}  // namespace

// The session keeps a view of code, not a copy, so the bytes must outlive it.
OpenJpegSession::OpenJpegSession(std::span<const std::uint8_t> code)
    : source_{code},
      codec_(opj_create_decompress(IsJp2File(code) ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K),
             &opj_destroy_codec),
      stream_(opj_stream_create(64 * 1024, OPJ_TRUE), &opj_stream_destroy),
      image_(nullptr, &opj_image_destroy) {
    if (!codec_ || !stream_) return;
    opj_set_error_handler(codec_.get(), Ignore, nullptr);
    opj_set_warning_handler(codec_.get(), Ignore, nullptr);
    opj_set_info_handler(codec_.get(), Ignore, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec_.get(), &parameters) ||
        !opj_decoder_set_strict_mode(codec_.get(), OPJ_TRUE))
        return;
    // The stream holds the address of source_, so the session must not move in memory. No free
    // function is given, as the bytes belong to the caller.
    opj_stream_set_user_data(stream_.get(), &source_, nullptr);
    opj_stream_set_user_data_length(stream_.get(), code.size());
    opj_stream_set_read_function(stream_.get(), Read);
    opj_stream_set_skip_function(stream_.get(), Skip);
    opj_stream_set_seek_function(stream_.get(), Seek);
    ready_ = true;
}

OpenJpegSession::~OpenJpegSession() = default;

const opj_image_t* OpenJpegSession::readHeader() {
    if (!ready_ || image_) return nullptr;
    opj_image_t* image = nullptr;
    const bool read = opj_read_header(stream_.get(), codec_.get(), &image);
    // Owned before the result is checked, so an image from a failed read is freed too.
    image_.reset(image);
    if (!read || !image_) {
        ready_ = false;
        return nullptr;
    }
    return image_.get();
}

const opj_image_t* OpenJpegSession::decode() {
    if (!ready_ || !image_) return nullptr;
    ready_ = opj_decode(codec_.get(), stream_.get(), image_.get()) &&
             opj_end_decompress(codec_.get(), stream_.get());
    return ready_ ? image_.get() : nullptr;
}

OPJ_SIZE_T OpenJpegSession::Read(void* buffer, OPJ_SIZE_T bytes, void* source) {
    auto& s = *static_cast<Source*>(source);
    // OpenJPEG takes -1, not 0, as the end of the stream. With 10 bytes left, a request for 64
    // gets 10 and the next one gets -1.
    if (s.offset >= s.bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t n = std::min<std::size_t>(bytes, s.bytes.size() - s.offset);
    std::memcpy(buffer, s.bytes.data() + s.offset, n);
    s.offset += n;
    return n;
}

OPJ_OFF_T OpenJpegSession::Skip(OPJ_OFF_T bytes, void* source) {
    auto& s = *static_cast<Source*>(source);
    // All or nothing: a short skip would have OpenJPEG ask again for the rest.
    if (bytes < 0 || static_cast<std::size_t>(bytes) > s.bytes.size() - s.offset) return -1;
    s.offset += static_cast<std::size_t>(bytes);
    return bytes;
}

OPJ_BOOL OpenJpegSession::Seek(OPJ_OFF_T position, void* source) {
    auto& s = *static_cast<Source*>(source);
    // The end itself is a valid position; a Read there reports the end of the stream.
    if (position < 0 || static_cast<std::size_t>(position) > s.bytes.size()) return OPJ_FALSE;
    s.offset = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

}  // namespace velk::img
