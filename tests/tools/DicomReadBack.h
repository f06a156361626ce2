#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velk::test {

// One DICOM file as third-party libraries see it: DCMTK parses the header and decodes
// uncompressed and JPEG-LS data, GDCM decodes JPEG 2000 (DCMTK has no codec for it).
struct ReadBack {
    std::string transferSyntax;
    // Attribute texts by "gggg,eeee" (lower-case hex), multiple values joined with backslashes.
    std::string Text(const std::string& tag) const;
    std::vector<double> Numbers(const std::string& tag) const;
    int rows = 0;
    int columns = 0;
    std::vector<std::uint16_t> pixels;  // stored values as 16-bit words, row by row
    std::vector<std::pair<std::string, std::string>> texts;
};

ReadBack ReadDicom(const std::filesystem::path& path);

}  // namespace velk::test
