#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace velk::test {

// The file's text once it contains `text`, or whatever it holds when `patience` runs out. The
// gateway writes a request's log line after its reply has gone out, so a test waits for it.
std::string ReadFileTextOnceItHolds(const std::filesystem::path& path, const std::string& text,
                                    std::chrono::milliseconds patience);

// How often `needle` occurs in `haystack`.
std::size_t CountOccurrences(const std::string& haystack, const std::string& needle);

}  // namespace velk::test
