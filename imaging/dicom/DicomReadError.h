#pragma once

#include <stdexcept>
#include <string>

namespace velk::img {

// A DICOM file that cannot be turned into pixels; the text names the file and the cause.
class DicomReadError : public std::runtime_error {
public:
    DicomReadError(const std::string& path, const std::string& cause)
        : std::runtime_error("Cannot read DICOM file " + path + ": " + cause), path_(path) {}

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace velk::img
