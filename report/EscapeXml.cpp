/*
 * Copies text byte by byte into a form that fits both XML element content and quoted attribute
 * values. Markup characters become entities and forbidden characters are left out, so the result
 * may be longer or shorter than the input.
 */
#include "report/EscapeXml.h"

namespace velk {
namespace {

// Length of a forbidden three-byte sequence at i (U+D800-U+DFFF, U+FFFE, U+FFFF), else 0.
std::size_t ForbiddenSequenceAt(const std::string& text, std::size_t i) {
    if (i + 2 >= text.size()) return 0;
    const auto b0 = static_cast<unsigned char>(text[i]);
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    // U+D800 is ED A0 80, while ED 9F BF is U+D7FF and stays, hence the lower bound on the second
    // byte.
    if (b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && b2 >= 0x80 && b2 <= 0xBF) return 3;
    if (b0 == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) return 3;
    return 0;
}

}  // namespace

std::string EscapeXml(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            case '\'':
                out += "&apos;";
                continue;
            default:
                break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != 0x09 && byte != 0x0A && byte != 0x0D) continue;
        if (const std::size_t skip = ForbiddenSequenceAt(text, i)) {
            // The loop adds one itself: a match at 5 moves i to 7 here and to 8 for the next pass.
            i += skip - 1;
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace velk
