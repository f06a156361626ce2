/*
 * Helps tests check log files that another process may still be writing, by rereading until a text
 * appears and by counting matches.
 */
#include "harness/LogFiles.h"

#include <thread>

#include "testsupport/TempDir.h"

namespace velk::test {

std::string ReadFileTextOnceItHolds(const std::filesystem::path& path, const std::string& text,
                                    std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::string content = ReadFileText(path);
    // The text is tested before the clock, so even a patience of zero returns what the first read
    // found.
    while (content.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        content = ReadFileText(path);
    }
    return content;
}

std::size_t CountOccurrences(const std::string& haystack, const std::string& needle) {
    std::size_t count = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" counts twice in
    // "aaaa".
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size()))
        ++count;
    return count;
}

}  // namespace velk::test
