#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DcmDataset;
class DcmFileCache;
class DcmPixelData;
class DcmPixelSequence;

namespace velk::img {

// The items of a pixel sequence that hold one frame, [first, end); item 0 is the offset table.
struct FragmentRange {
    unsigned long first = 1;
    unsigned long end = 1;
};

// The pixel data element of a parsed dataset; throws DicomReadError naming path when missing.
DcmPixelData& PixelDataOf(const std::string& path, DcmDataset& dataset);

// The fragments of encapsulated pixel data, as the dataset's transfer syntax stored them.
DcmPixelSequence& PixelSequenceOf(const std::string& path, DcmDataset& dataset);

// The fragments of each frame whose start is known without decoding: a single frame takes them
// all, else each frame has one. With more fragments than frames only the first frame is given,
// holding them all. Fewer fragments than frames are truncated pixel data (DicomReadError).
std::vector<FragmentRange> FrameFragments(const std::string& path, DcmPixelSequence& sequence,
                                          int frames);

// The bytes the frame's fragments hold.
std::size_t FrameLength(const std::string& path, DcmPixelSequence& sequence, FragmentRange frame);

// The first maxBytes bytes of the frame (all of it when shorter). Values the parser left in the
// file are read from there without being kept.
std::vector<std::uint8_t> ReadFrameBytes(const std::string& path, DcmPixelSequence& sequence,
                                         FragmentRange frame, std::size_t maxBytes,
                                         DcmFileCache* cache = nullptr);

}  // namespace velk::img
