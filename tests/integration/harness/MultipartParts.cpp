/*
 * Cuts a multipart body into its part bodies by searching for the boundary named in the
 * Content-Type, leaving out the part headers.
 */
#include "harness/MultipartParts.h"

#include <regex>

namespace velk::test {

std::vector<std::string> SplitMultipart(const std::string& contentType, const std::string& body) {
    std::smatch match;
    static const std::regex kBoundary(R"re(boundary=(?:"([^"]+)"|([^;\s]+)))re", std::regex::icase);
    if (!std::regex_search(contentType, match, kBoundary)) return {};
    // Group 1 holds a quoted boundary, group 2 a bare one.
    const std::string delimiter = "--" + (match[1].matched ? match[1].str() : match[2].str());
    std::vector<std::string> parts;
    std::size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const std::size_t after = at + delimiter.size();
        // A delimiter followed by "--" closes the message, and whatever comes after it is ignored.
        if (body.compare(after, 2, "--") == 0) break;
        std::size_t start = body.find("\r\n\r\n", after);
        start = start == std::string::npos ? body.find("\n\n", after) + 2 : start + 4;
        const std::size_t next = body.find(delimiter, start);
        // A part counts only when another delimiter follows it, so a cut-off last part is dropped.
        if (next == std::string::npos) break;
        std::size_t end = next;
        // The line break before a delimiter belongs to the delimiter, so "abc\r\n--b" yields
        // "abc". One break at most is removed, so data that ends in a line break keeps its own.
        if (end >= start + 2 && body.compare(end - 2, 2, "\r\n") == 0) {
            end -= 2;
        } else if (end > start && body[end - 1] == '\n') {
            end -= 1;
        }
        parts.push_back(body.substr(start, end - start));
        at = next;
    }
    return parts;
}

}  // namespace velk::test
