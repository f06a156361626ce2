#pragma once

#include "imaging/dicom/DicomFileHeader.h"
#include "imaging/dicom/DicomImageBlock.h"
#include "imaging/dicom/DicomSeriesSplitter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace velk::img {

// Turns a list of DICOM files into image blocks: a header scan groups, sorts and splits them,
// then every block is decoded in parallel. A file that cannot be read completely is an error
// naming it (DicomReadError), never a crash and never partial pixels.
class DicomSeriesReader {
public:
    // No image may hold more voxel bytes than this.
    static constexpr std::size_t kMaxImageBytes = std::size_t{4} << 30;

    explicit DicomSeriesReader(std::vector<std::string> files = {});

    void setInputFiles(std::vector<std::string> files);
    // Scans the headers and forms the blocks; throws DicomReadError.
    void analyzeInputFiles();
    std::size_t numberOfOutputs() const { return blocks_.size(); }
    const DicomImageBlock& output(std::size_t index) const { return blocks_.at(index); }
    // Decodes every block into its image; throws DicomReadError and then leaves no image set.
    void loadImages();

private:
    // Allocated without zeroing: the decode writes every voxel.
    using Buffer = std::shared_ptr<std::byte[]>;

    ImageGeometry geometryOf(const DicomBlockPlan& plan) const;
    // Decodes the chosen blocks into new buffers of their types; overflowed marks those with a
    // value that had to be clamped to fit.
    std::vector<Buffer> decode(const std::vector<PixelType>& types, const std::vector<bool>& chosen,
                               std::vector<bool>& overflowed) const;

    std::vector<std::string> files_;
    std::vector<DicomFileHeader> headers_;
    std::vector<DicomBlockPlan> plans_;
    std::vector<DicomImageBlock> blocks_;
};

}  // namespace velk::img
