#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace velk::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The text before the first line feed and everything after it; the whole input and nothing
// when there is no line feed.
std::pair<std::string_view, std::string_view> SplitFirstLine(std::string_view input);

// The pieces between separators, empty ones included; the whole input when none occurs.
std::vector<std::string_view> SplitAt(std::string_view input, std::string_view separator);

}  // namespace velk::fuzz
