#pragma once

#include "imaging/dicom/DicomPixelLayout.h"

#include <string>

namespace velk::img {

// What the main header of a compressed frame says of the image it holds.
struct CodestreamHeader {
    int width = 0;
    int height = 0;
    int components = 0;
    int precision = 0;
};

// Throws DicomReadError naming path unless the frame describes the image of the DICOM header
// in samples that fit its bits allocated: buffers are sized by the DICOM header, so it may claim
// no more than the compressed data itself. format names the codec in the error ("JPEG 2000").
void CheckCodestreamMatchesImage(const std::string& path, const std::string& format,
                                 const CodestreamHeader& frame, const DicomPixelLayout& image);

}  // namespace velk::img
