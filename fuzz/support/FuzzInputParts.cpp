/*
 * Cuts fuzz input into views without copying, so the pieces live only as long as the input buffer.
 */
#include "FuzzInputParts.h"

namespace velk::fuzz {

std::pair<std::string_view, std::string_view> SplitFirstLine(std::string_view input) {
    const std::size_t end = input.find('\n');
    if (end == std::string_view::npos) return {input, {}};
    return {input.substr(0, end), input.substr(end + 1)};
}

std::vector<std::string_view> SplitAt(std::string_view input, std::string_view separator) {
    std::vector<std::string_view> pieces;
    // The separator must not be empty: it would be found at 0 and the loop would never advance.
    for (;;) {
        const std::size_t at = input.find(separator);
        pieces.push_back(input.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        input.remove_prefix(at + separator.size());
    }
}

}  // namespace velk::fuzz
