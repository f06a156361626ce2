#pragma once

#include <openjpeg.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace velk::img {

// One OpenJPEG decompression of a codestream held in memory, raw J2K or wrapped in JP2 boxes.
// Reads never pass the end of the bytes, partial codestreams fail instead of decoding to
// zeros, OpenJPEG's messages are dropped, and all it allocated is freed with the session.
class OpenJpegSession {
public:
    explicit OpenJpegSession(std::span<const std::uint8_t> code);
    ~OpenJpegSession();
    OpenJpegSession(const OpenJpegSession&) = delete;
    OpenJpegSession& operator=(const OpenJpegSession&) = delete;

    // The image of the main header, its components without samples; null when unreadable.
    const opj_image_t* readHeader();
    // The image of readHeader with its samples decoded; null when that or decoding failed.
    const opj_image_t* decode();

private:
    struct Source {
        std::span<const std::uint8_t> bytes;
        std::size_t offset = 0;
    };
    static OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T bytes, void* source);
    static OPJ_OFF_T Skip(OPJ_OFF_T bytes, void* source);
    static OPJ_BOOL Seek(OPJ_OFF_T position, void* source);

    Source source_;
    std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec_;
    std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream_;
    std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image_;
    bool ready_ = false;
};

}  // namespace velk::img
