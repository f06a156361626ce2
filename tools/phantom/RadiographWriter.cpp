/*
 * Draws a panoramic or side-view skull picture from formulas and writes it as a DICOM file.
 * WriteRadiograph fills in the defaults through Resolved, copies the attributes into a DicomFrame
 * and takes the pixels from DisplayedPixels. The picture is computed in displayed values, and
 * inversion for MONOCHROME1 is the last step on the pixels. DisplayedPixels resolves its spec
 * again, which changes nothing in one already resolved, so it also accepts a raw request.
 */
#include "tools/phantom/RadiographWriter.h"

#include <cmath>
#include <stdexcept>

#include "tools/phantom/DicomUid.h"

namespace velk::phantom {

namespace {

bool IsPanoramic(const RadiographSpec& spec) {
    return spec.kind == RadiographKind::Panoramic;
}

// Fractions of the brightest value for the drawing; none of them equals a marker value.
constexpr double kBackground = 0.12;
constexpr double kSoftTissue = 0.3;
constexpr double kBone = 0.55;
constexpr double kTooth = 0.85;

// A panoramic view: the jaws as a band curving up at the sides, two rows of teeth across it.
double PanoramicAt(double x, double y) {  // both in [0, 1], y down
    // A parabola that is 0 in the middle and 0.12 at both edges. Adding it to y lifts the band
    // there: its top lies at y = 0.25 in the centre and at 0.13 at the sides.
    const double curve = 0.12 * (2.0 * x - 1.0) * (2.0 * x - 1.0);
    const double v = y + curve;
    if (v < 0.25 || v > 0.9) return kBackground;
    // Divides the width into sixteen columns, each 80% tooth and 20% gap, and drops those outside
    // the middle 80% of the picture.
    const bool toothColumn = std::fmod(x * 16.0, 1.0) < 0.8 && x > 0.1 && x < 0.9;
    if (toothColumn && ((v > 0.42 && v < 0.56) || (v > 0.58 && v < 0.72))) return kTooth;
    return v > 0.3 && v < 0.85 ? kBone : kSoftTissue;
}

// A lateral skull facing right: the cranium, the face below it and a row of teeth.
double CephalometricAt(double x, double y) {
    const double cx = (x - 0.45) / 0.4;
    const double cy = (y - 0.38) / 0.3;
    // Equals 1 on an ellipse centred at (0.45, 0.38) with half axes 0.4 and 0.3.
    const double r = std::hypot(cx, cy);
    if (r > 0.92 && r < 1.0) return kBone;
    // The skull is tested before the face, so it wins where the face box reaches into the ellipse.
    if (r <= 0.92) return kSoftTissue;
    if (x > 0.45 && x < 0.85 && y > 0.55 && y < 0.9) {
        if (y > 0.7 && y < 0.76 && std::fmod(x * 30.0, 1.0) < 0.7) return kTooth;
        return y > 0.82 ? kBone : kSoftTissue;
    }
    return kBackground;
}

}  // namespace

RadiographSpec Resolved(const RadiographSpec& requested) {
    RadiographSpec spec = requested;
    const bool pano = IsPanoramic(spec);
    if (spec.rows <= 0) spec.rows = pano ? 512 : 640;
    if (spec.columns <= 0) spec.columns = pano ? 1024 : 560;
    if (spec.pixelSpacing <= 0) spec.pixelSpacing = pano ? 0.1 : 0.125;
    // This range also keeps every pixel within 16 unsigned bits.
    if (spec.bitsStored < 12 || spec.bitsStored > 16)
        throw std::invalid_argument("bits stored must be between 12 and 16");
    // At least 32 by 32, so the marker band leaves 16 rows of drawing and the corner block 16
    // columns of band.
    if (spec.rows < 2 * kMarkerRows || spec.columns < 2 * kMarkerRows)
        throw std::invalid_argument("a radiograph needs room for its marks");
    return spec;
}

int MaxValue(const RadiographSpec& spec) {
    return (1 << spec.bitsStored) - 1;
}

int MarkerCornerValue(const RadiographSpec& spec) {
    // Integer division: 12 bits give 4095 / 3 = 1365.
    return MaxValue(spec) / 3;
}

std::vector<std::uint16_t> DisplayedPixels(const RadiographSpec& requested) {
    const RadiographSpec spec = Resolved(requested);
    const int maxValue = MaxValue(spec);
    std::vector<std::uint16_t> pixels;
    pixels.reserve(static_cast<std::size_t>(spec.rows) * spec.columns);
    for (int r = 0; r < spec.rows; ++r) {
        for (int c = 0; c < spec.columns; ++c) {
            int value;
            if (r < kMarkerRows && c < kMarkerRows) {
                value = MarkerCornerValue(spec);
            } else if (r < kMarkerRows) {
                value = maxValue;
            } else {
                // Samples the pixel's centre, so x and y stay strictly between 0 and 1.
                const double x = (c + 0.5) / spec.columns;
                const double y = (r + 0.5) / spec.rows;
                const double f = IsPanoramic(spec) ? PanoramicAt(x, y) : CephalometricAt(x, y);
                // The largest fraction is 0.85, or 3481 of 4095, so the drawing cannot reach the
                // band's value.
                value = static_cast<int>(std::lround(f * maxValue));
            }
            pixels.push_back(static_cast<std::uint16_t>(value));
        }
    }
    return pixels;
}

std::filesystem::path WriteRadiograph(const std::filesystem::path& dir,
                                      const RadiographSpec& requested) {
    const RadiographSpec spec = Resolved(requested);
    const bool pano = IsPanoramic(spec);
    DicomFrame f;
    f.sopClassUID = kDxImageStorage;
    f.sopInstanceUID = NewDicomUid();
    f.studyInstanceUID = spec.studyInstanceUID.empty() ? NewDicomUid() : spec.studyInstanceUID;
    f.seriesInstanceUID = spec.seriesInstanceUID.empty() ? NewDicomUid() : spec.seriesInstanceUID;
    f.modality = pano ? "PX" : "DX";
    f.imageType = "ORIGINAL\\PRIMARY";
    f.studyDescription = pano ? "Dental panoramic" : "Cephalometric study";
    f.seriesDescription = pano ? "Panoramic radiograph" : "Cephalometric lateral";
    f.patientName = spec.patientName;
    f.patientId = spec.patientId;
    f.studyDate = spec.studyDate;
    f.bodyPart = pano ? "JAW" : "SKULL";
    f.patientOrientation = pano ? "L\\F" : "A\\F";
    f.pixelSpacing = {spec.pixelSpacing, spec.pixelSpacing};
    f.imagerPixelSpacing = true;
    const int maxValue = MaxValue(spec);
    // Covers the full stored range: centre 2048 and width 4096 for 12 bits.
    f.window = std::array<double, 2>{(maxValue + 1) / 2.0, maxValue + 1.0};
    f.photometric = spec.monochrome1 ? "MONOCHROME1" : "MONOCHROME2";
    f.bitsStored = spec.bitsStored;
    f.isSigned = false;
    f.rows = spec.rows;
    f.columns = spec.columns;
    f.pixels = DisplayedPixels(spec);
    if (spec.monochrome1) {
        // Swaps bright and dark: at 12 bits the band's 4095 becomes 0 and the corner's 1365
        // becomes 2730.
        for (auto& p : f.pixels) p = static_cast<std::uint16_t>(maxValue - p);
    }
    f.syntax = spec.syntax;
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / (pano ? "panoramic.dcm" : "cephalometric.dcm");
    WriteDicomFile(path, f);
    return path;
}

}  // namespace velk::phantom
