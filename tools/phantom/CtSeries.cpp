/*
 * Builds a small CT series in memory and, as a separate step, writes encoded files to a folder.
 * MakeCtSeries sets the shared attributes on one frame and reuses it for every slice, changing
 * only the instance UID, number, position and pixels before encoding.
 */
#include "tools/phantom/CtSeries.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tools/phantom/DicomUid.h"

namespace velk::phantom {

std::vector<DicomFile> MakeCtSeries(CtSeriesSpec& spec) {
    if (spec.slices < 1 || spec.rows < 1 || spec.columns < 1 || spec.rows > 4096 ||
        spec.columns > 4096)
        throw std::invalid_argument("a CT series needs at least one slice of sensible size");
    // Generated UIDs stay in the caller's spec, so a second call with it yields the same study and
    // series UIDs but new instance and frame of reference UIDs.
    if (spec.studyInstanceUID.empty()) spec.studyInstanceUID = NewDicomUid();
    if (spec.seriesInstanceUID.empty()) spec.seriesInstanceUID = NewDicomUid();
    DicomFrame f;
    f.studyInstanceUID = spec.studyInstanceUID;
    f.seriesInstanceUID = spec.seriesInstanceUID;
    f.frameOfReferenceUID = NewDicomUid();
    f.studyDescription = spec.studyDescription;
    f.seriesDescription = spec.seriesDescription;
    f.patientName = spec.patientName;
    f.patientId = spec.patientId;
    f.studyDate = spec.studyDate;
    f.bodyPart = spec.bodyPart;
    f.seriesNumber = spec.seriesNumber;
    f.orientation = std::array<double, 6>{1, 0, 0, 0, 1, 0};
    f.pixelSpacing = {spec.pixelSpacingMm, spec.pixelSpacingMm};
    f.sliceThickness = spec.sliceSpacingMm;
    f.window = std::array<double, 2>{400.0, 2000.0};
    f.rescale = std::array<double, 2>{0.0, 1.0};
    f.rows = spec.rows;
    f.columns = spec.columns;
    f.syntax = spec.syntax;
    const double centre = (spec.slices - 1) / 2.0;
    // In pixels, not millimetres: 64 rows give about 21.3.
    const double radius = spec.rows / 3.0;
    std::vector<DicomFile> files;
    for (int k = 0; k < spec.slices; ++k) {
        const double z = k * spec.sliceSpacingMm;
        f.sopInstanceUID = NewDicomUid();
        f.instanceNumber = k + 1;
        f.position = std::array<double, 3>{0.0, 0.0, z};
        f.sliceLocation = z;
        // The frame is reused, and leftover pixels would fail EncodeDicom's size check.
        f.pixels.clear();
        for (int r = 0; r < spec.rows; ++r) {
            for (int c = 0; c < spec.columns; ++c) {
                const double dx = c - spec.columns / 2.0;
                const double dy = r - spec.rows / 2.0;
                // Converted to pixel units so the sphere stays round: slices 1 mm apart with 0.5
                // mm pixels count as two pixels each.
                const double dz = (k - centre) * spec.sliceSpacingMm / spec.pixelSpacingMm;
                const bool inside = std::sqrt(dx * dx + dy * dy + dz * dz) < radius;
                // The sphere carries a faint diagonal pattern of 1000 to 1006 rather than one flat
                // value.
                f.pixels.push_back(static_cast<std::uint16_t>(inside ? 1000 + (r + c) % 7 : 40));
            }
        }
        files.push_back({f.sopInstanceUID, EncodeDicom(f)});
    }
    return files;
}

void WriteDicomFiles(const std::filesystem::path& folder, const std::vector<DicomFile>& files) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path path = folder / (std::to_string(i + 1) + ".dcm");
        const std::filesystem::path temporary = path.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(files[i].bytes.data(), static_cast<std::streamsize>(files[i].bytes.size()));
            if (!out) throw std::runtime_error("cannot write DICOM file " + path.string());
        }
        // The scope above has closed the stream by now; the rename replaces a file already at that
        // path.
        std::filesystem::rename(temporary, path);
    }
}

}  // namespace velk::phantom
