// The DICOM series reader (DCMTK and GDCM underneath) on one file made from the input. It must
// refuse what it cannot read with a DicomReadError and no image, and every image it does make
// must hold the buffer its pixel type and dimensions call for.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "FuzzExpect.h"
#include "FuzzScratchDirectory.h"
#include "imaging/dicom/DicomReadError.h"
#include "imaging/dicom/DicomSeriesReader.h"

namespace {

using velk::fuzz::FuzzExpect;

void ExpectNoImages(const velk::img::DicomSeriesReader& reader) {
    for (std::size_t i = 0; i < reader.numberOfOutputs(); ++i) {
        FuzzExpect(!reader.output(i).image, "a failed load leaves no image set");
    }
}

void ExpectSoundImages(const velk::img::DicomSeriesReader& reader) {
    for (std::size_t i = 0; i < reader.numberOfOutputs(); ++i) {
        const velk::img::DicomImageBlock& block = reader.output(i);
        FuzzExpect(block.image != nullptr, "a successful load sets every block's image");
        FuzzExpect(!block.frames.empty(), "every block has frames");
        const velk::img::Image& image = *block.image;
        FuzzExpect(
            image.byteCount() == velk::img::Image::expectedBytes(image.pixelType(), image.dims()),
            "an image's buffer fits its type and dimensions");
        static_cast<void>(image.scalarRange());  // reads every voxel
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto path = velk::fuzz::FuzzScratchDirectory::WriteFile("input.dcm", data, size);
    velk::img::DicomSeriesReader reader({path.string()});
    bool analysed = false;
    try {
        reader.analyzeInputFiles();
        analysed = true;
        reader.loadImages();
    } catch (const velk::img::DicomReadError& e) {
        FuzzExpect(e.path() == path.string(), "the error names the file");
        if (analysed) ExpectNoImages(reader);
        return 0;
    } catch (const std::exception& e) {
        velk::fuzz::FuzzFail(
            (std::string("the reader threw a non-DICOM error: ") + e.what()).c_str());
    }
    ExpectSoundImages(reader);
    return 0;
}
