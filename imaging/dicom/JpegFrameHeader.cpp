#include "imaging/dicom/JpegFrameHeader.h"

namespace velk::img {
namespace {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kJpegLsFrame = 0xF7;

bool IsFrameHeader(std::uint8_t marker) {
    // C4 (DHT), C8 (JPG) and CC (DAC) share the range but are not frames.
    const bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    return sof || marker == kJpegLsFrame;
}

// Markers without a length: restarts and TEM.
bool StandsAlone(std::uint8_t marker) {
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

int BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (bytes[at] << 8) | bytes[at + 1];
}

}  // namespace

std::optional<CodestreamHeader> ReadJpegFrameHeader(std::span<const std::uint8_t> stream) {
    if (stream.size() < 2 || stream[0] != 0xFF || stream[1] != kStartOfImage) return std::nullopt;
    std::size_t at = 2;
    while (at < stream.size()) {
        // Like libjpeg, step over stray bytes and fill bytes before a marker.
        while (at < stream.size() && stream[at] != 0xFF) ++at;
        while (at < stream.size() && stream[at] == 0xFF) ++at;
        if (at >= stream.size()) break;
        const std::uint8_t marker = stream[at++];
        if (marker == 0x00 || StandsAlone(marker)) continue;
        if (marker == kEndOfImage || marker == kStartOfScan) break;
        if (IsFrameHeader(marker)) {
            // Lf, P, Y, X, Nf.
            if (stream.size() - at < 8) break;
            return CodestreamHeader{BigEndian16(stream, at + 5), BigEndian16(stream, at + 3),
                                    stream[at + 7], stream[at + 2]};
        }
        if (stream.size() - at < 2) break;
        const int length = BigEndian16(stream, at);
        if (length < 2) break;
        at += static_cast<std::size_t>(length);
    }
    return std::nullopt;
}

}  // namespace velk::img
