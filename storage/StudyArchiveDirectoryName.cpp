/*
 * Maps a UID byte by byte to a single directory name, so that no path separator survives: "1.2/3"
 * gives "1.2_2F3".
 */
#include "storage/StudyArchiveDirectoryName.h"

namespace velk {

std::string StudyArchiveDirectoryName(std::string_view uid) {
    if (uid.empty()) return "unknown-study";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    name.reserve(uid.size());
    for (const char ch : uid) {
        // Where char is signed, a byte such as 0xE9 would be negative and its shift would index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(ch);
        const bool keep = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                          (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_';
        if (keep) {
            name += ch;
        } else {
            name += '_';
            name += kHex[byte >> 4];
            name += kHex[byte & 0x0F];
        }
    }
    // The loop keeps full stops, so these two names come through it unchanged and must be altered
    // here.
    if (name == "." || name == "..") name.insert(name.begin(), '_');
    return name;
}

}  // namespace velk
