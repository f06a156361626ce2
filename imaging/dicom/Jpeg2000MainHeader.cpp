/*
 * Tells JP2 files from raw codestreams and steps through the main header by declared lengths
 * alone, decoding nothing. A JP2 frame is first narrowed to its codestream box, so one marker walk
 * serves both forms. The box walk and the marker walk both check a length against the bytes left
 * before advancing, so the subtractions from size() cannot wrap.
 */
#include "imaging/dicom/Jpeg2000MainHeader.h"

#include <cstring>

namespace velk::img {
namespace {

constexpr std::uint32_t kCodestreamBox = 0x6A703263;  // "jp2c"
constexpr std::uint8_t kStartOfCodestream = 0x4F;
constexpr std::uint8_t kStartOfTile = 0x90;

std::uint64_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

// The contiguous codestream box's payload; empty when a box runs past the end first.
std::span<const std::uint8_t> Jp2Codestream(std::span<const std::uint8_t> file) {
    std::size_t at = 0;
    while (file.size() - at >= 8) {
        std::uint64_t length = BigEndian(file, at, 4);
        const auto type = static_cast<std::uint32_t>(BigEndian(file, at + 4, 4));
        std::size_t header = 8;
        // A length of 1 says the real one follows the type as 64 bits; 0 says the box runs to the
        // end of the file.
        if (length == 1) {
            if (file.size() - at < 16) break;
            length = BigEndian(file, at + 8, 8);
            header = 16;
        } else if (length == 0) {
            length = file.size() - at;
        }
        // A 64-bit length of 0 would otherwise repeat the same box forever.
        if (length < header || length > file.size() - at) break;
        if (type == kCodestreamBox) return file.subspan(at + header, length - header);
        at += length;
    }
    return {};
}

}  // namespace

bool IsJp2File(std::span<const std::uint8_t> frame) {
    static const std::uint8_t signature[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                             0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    return frame.size() >= sizeof(signature) &&
           std::memcmp(frame.data(), signature, sizeof(signature)) == 0;
}

bool Jpeg2000MainHeaderFits(std::span<const std::uint8_t> frame) {
    const auto code = IsJp2File(frame) ? Jp2Codestream(frame) : frame;
    if (code.size() < 2 || code[0] != 0xFF || code[1] != kStartOfCodestream) return false;
    std::size_t at = 2;
    while (code.size() - at >= 4) {
        if (code[at] != 0xFF) return false;
        if (code[at + 1] == kStartOfTile) return true;
        const auto length = static_cast<std::size_t>(BigEndian(code, at + 2, 2));
        if (length < 2 || length > code.size() - at - 2) return false;
        // The length counts its own two bytes but not the marker's: 47 at offset 2 puts the next
        // marker at 51.
        at += 2 + length;
    }
    return false;
}

}  // namespace velk::img
