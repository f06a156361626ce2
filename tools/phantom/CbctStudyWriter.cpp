/*
 * Turns a phantom spec into DICOM files on disk. WriteCbctStudy settles the UIDs, then WriteSeries
 * computes the whole volume once and splits its slices among worker threads, which build each
 * frame from a shared template. A scout and a half-resolution series can follow, in the same study
 * and frame of reference so that they line up with the first.
 */
#include "tools/phantom/CbctStudyWriter.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <thread>

#include "tools/phantom/CbctAnatomy.h"
#include "tools/phantom/DicomUid.h"

namespace velk::phantom {

namespace {

constexpr int kUnsignedOffset = 1024;

std::string Millimetres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g mm", value);
    return text;
}

// Signed values keep their two's-complement bits: -1000 is held as 64536. In unsigned storage it
// becomes 24, and the rescale intercept of -1024 restores it.
std::uint16_t Stored(const CbctSpec& spec, int hounsfield) {
    return static_cast<std::uint16_t>(spec.unsignedStorage ? hounsfield + kUnsignedOffset
                                                           : hounsfield);
}

// The attributes every image of the series shares.
DicomFrame SeriesFrame(const CbctSpec& spec, const std::string& frameOfReference, int number) {
    DicomFrame f;
    f.studyInstanceUID = spec.studyInstanceUID;
    f.seriesInstanceUID = spec.seriesInstanceUID;
    f.frameOfReferenceUID = frameOfReference;
    f.studyDescription = "CBCT dental phantom";
    f.seriesDescription = "CBCT " + Millimetres(spec.spacing[2]);
    f.patientName = spec.patientName;
    f.patientId = spec.patientId;
    f.studyDate = spec.studyDate;
    f.bodyPart = "HEAD";
    f.seriesNumber = number;
    // Centre 1000 and width 4000 span about -1000 to 3000, from air to beyond enamel.
    f.window = std::array<double, 2>{1000.0, 4000.0};
    f.rescale = std::array<double, 2>{spec.unsignedStorage ? -kUnsignedOffset : 0.0, 1.0};
    // Twelve bits hold up to 4095, enough for enamel at 2500 + 1024 = 3524.
    f.bitsStored = spec.unsignedStorage ? 12 : 16;
    f.isSigned = !spec.unsignedStorage;
    f.syntax = spec.syntax;
    return f;
}

DicomFrame SliceFrame(const DicomFrame& series, const CbctSpec& spec, const CbctGeometry& g,
                      const std::vector<std::int16_t>& volume, int k) {
    DicomFrame f = series;
    f.sopInstanceUID = NewDicomUid();
    f.instanceNumber = k + 1;
    f.position = VoxelCentre(spec, g, 0, 0, k);
    f.orientation =
        std::array<double, 6>{g.row[0], g.row[1], g.row[2], g.column[0], g.column[1], g.column[2]};
    // DICOM puts the spacing between rows first, so y comes before x.
    f.pixelSpacing = {spec.spacing[1], spec.spacing[0]};
    f.sliceThickness = spec.spacing[2];
    // The slice's position projected onto the normal. With the default spec slice 0 lies at -29.85
    // and slice 1 at -29.55.
    f.sliceLocation = k * spec.spacing[2] + (g.origin[0] * g.normal[0] + g.origin[1] * g.normal[1] +
                                             g.origin[2] * g.normal[2]);
    f.columns = spec.dimensions[0];
    f.rows = spec.dimensions[1];
    const std::size_t size = static_cast<std::size_t>(f.rows) * f.columns;
    f.pixels.resize(size);
    const auto* slice = volume.data() + size * static_cast<std::size_t>(k);
    std::transform(slice, slice + size, f.pixels.begin(),
                   [&](std::int16_t hu) { return Stored(spec, hu); });
    return f;
}

// A coronal localizer through y = 0, covering the volume's x and z extent.
DicomFrame ScoutFrame(const DicomFrame& series, const CbctSpec& spec) {
    DicomFrame f = series;
    f.sopInstanceUID = NewDicomUid();
    f.imageType = "ORIGINAL\\PRIMARY\\LOCALIZER";
    // One past the last slice's number, so it stays unique even when a slice is left out.
    f.instanceNumber = spec.dimensions[2] + 1;
    f.columns = spec.dimensions[0];
    f.rows = spec.dimensions[2];
    const double left = -(spec.dimensions[0] - 1) * spec.spacing[0] / 2.0;
    const double top = (spec.dimensions[2] - 1) * spec.spacing[2] / 2.0;
    f.position = std::array<double, 3>{left, 0.0, top};
    // Image rows run along +x and columns down along -z, which is why position starts at the top.
    f.orientation = std::array<double, 6>{1, 0, 0, 0, 0, -1};
    f.pixelSpacing = {spec.spacing[2], spec.spacing[0]};
    f.sliceThickness = spec.spacing[1];
    for (int r = 0; r < f.rows; ++r) {
        for (int c = 0; c < f.columns; ++c) {
            const std::array<double, 3> p{left + c * spec.spacing[0], 0.0,
                                          top - r * spec.spacing[2]};
            // Samples the anatomy directly, not the volume, so the scout stays upright when the
            // slices are tilted.
            f.pixels.push_back(Stored(spec, Hounsfield(TissueAt(p))));
        }
    }
    return f;
}

// Zero padding makes names sort in slice order up to the limit of 4096 slices.
std::filesystem::path SlicePath(const std::filesystem::path& folder, int instance) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.dcm", instance);
    return folder / name;
}

// Encodes the slices on all cores; the codecs dominate the time.
WrittenSeries WriteSeries(const std::filesystem::path& dir, const CbctSpec& spec,
                          const std::string& frameOfReference, int number) {
    WrittenSeries written{
        spec.seriesInstanceUID, {}, spec, dir / ("series" + std::to_string(number)), {}};
    std::filesystem::create_directories(written.folder);
    const DicomFrame series = SeriesFrame(spec, frameOfReference, number);
    written.seriesDescription = series.seriesDescription;
    const CbctGeometry g = GeometryOf(spec);
    const std::vector<std::int16_t> volume = CbctVolume(spec);
    std::vector<int> slices;
    for (int k = 0; k < spec.dimensions[2]; ++k) {
        // An empty optional equals no index, so nothing is skipped. With 5 missing, 0006.dcm and
        // instance number 6 are absent and later slices keep theirs.
        if (spec.missingSlice != k) slices.push_back(k);
    }
    // Filled before the threads start, so they only read the list.
    for (int k : slices) written.files.push_back(SlicePath(written.folder, k + 1));
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::future<void>> tasks;
    for (unsigned w = 0; w < workers; ++w) {
        tasks.push_back(std::async(std::launch::async, [&, w] {
            // Workers stride through the list, so no locking is needed: of four, worker 1 takes
            // entries 1, 5, 9 and so on.
            for (std::size_t n = w; n < slices.size(); n += workers) {
                WriteDicomFile(written.files[n], SliceFrame(series, spec, g, volume, slices[n]));
            }
        }));
    }
    // get rethrows a worker's exception. The remaining futures then wait in their destructors, and
    // as tasks is declared last, the captured locals outlive the threads.
    for (auto& task : tasks) task.get();
    return written;
}

}  // namespace

WrittenStudy WriteCbctStudy(const std::filesystem::path& dir, const CbctSpec& requested) {
    CbctSpec spec = requested;
    if (spec.studyInstanceUID.empty()) spec.studyInstanceUID = NewDicomUid();
    if (spec.seriesInstanceUID.empty()) spec.seriesInstanceUID = NewDicomUid();
    const std::string frameOfReference = NewDicomUid();
    WrittenStudy study{spec.studyInstanceUID, {}, std::nullopt};
    study.series.push_back(WriteSeries(dir, spec, frameOfReference, 1));
    if (spec.scout) {
        // The folder exists only after WriteSeries has run.
        study.scout = study.series.front().folder / "scout.dcm";
        WriteDicomFile(*study.scout, ScoutFrame(SeriesFrame(spec, frameOfReference, 1), spec));
    }
    if (spec.secondSeries) {
        CbctSpec coarse = spec;
        for (int d = 0; d < 3; ++d) {
            // Halving the count and doubling the spacing keeps the extent: 256 at 0.3 mm and 128
            // at 0.6 mm both cover 76.8 mm.
            coarse.dimensions[d] = std::max(1, spec.dimensions[d] / 2);
            coarse.spacing[d] = spec.spacing[d] * 2.0;
        }
        // The index refers to the full-resolution slices; the coarse series is written whole.
        coarse.missingSlice.reset();
        coarse.seriesInstanceUID = NewDicomUid();
        study.series.push_back(WriteSeries(dir, coarse, frameOfReference, 2));
    }
    return study;
}

}  // namespace velk::phantom
