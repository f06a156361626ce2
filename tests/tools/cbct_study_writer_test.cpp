/*
 * Writes synthetic CBCT studies into a temporary folder, reads them back through other libraries
 * and checks tags, geometry and voxel values. ReadSeries turns a list of files into slices with
 * one common orientation, and ValueAt uses that geometry to look up the Hounsfield value at a
 * patient position. The encoding and oblique tests compare such values with kExpectedHu at the
 * phantom's landmarks. The other tests cover series variants, conversion by dcm2niix, and the gzip
 * volume cache, whose first chunk must match the DICOM pixels voxel by voxel.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "DicomReadBack.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctAnatomy.h"
#include "tools/phantom/CbctStudyWriter.h"
#include "tools/phantom/CbctVolumeCache.h"

namespace velk::test {
namespace {

using phantom::CbctSpec;
using phantom::Tissue;
using phantom::TransferSyntax;
using Vec = std::array<double, 3>;

// Compared for exact equality, which whole numbers and lossless encoding allow. A landmark whose
// tissue has no entry here makes at() throw, which fails the test.
const std::map<Tissue, int> kExpectedHu = {
    {Tissue::Air, -1000},         {Tissue::SoftTissue, 40}, {Tissue::TrabecularBone, 300},
    {Tissue::CorticalBone, 1200}, {Tissue::Dentin, 1600},   {Tissue::Enamel, 2500},
    {Tissue::Pulp, 40},           {Tissue::Canal, 30},      {Tissue::Implant, 3000},
    {Tissue::Sinus, -1000},       {Tissue::Airway, -1000},
};

double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The order of the arguments sets the sign: (1,0,0) by (0,1,0) gives (0,0,1), and swapping them
// gives (0,0,-1).
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Minus(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// Takes three numbers starting at from, so 3 picks the second triple of a six-number orientation.
// A tag with too few values throws through at() instead of reading past the end.
Vec ToVec(const std::vector<double>& v, std::size_t from = 0) {
    return {v.at(from), v.at(from + 1), v.at(from + 2)};
}

// The series as the files say, nothing taken from the writer.
struct SeriesGeometry {
    std::vector<ReadBack> slices;
    Vec row, column, normal;
    double rowSpacing, columnSpacing;
};

// Keeps the slices in the order of the given files; the tests on slice steps and gaps depend on
// that. Orientation and spacing come from the first file alone, so the list must not be empty.
SeriesGeometry ReadSeries(const std::vector<std::filesystem::path>& files) {
    SeriesGeometry g;
    for (const auto& f : files) g.slices.push_back(ReadDicom(f));
    const auto iop = g.slices.front().Numbers("0020,0037");
    g.row = ToVec(iop, 0);
    g.column = ToVec(iop, 3);
    g.normal = Cross(g.row, g.column);
    // DICOM's Pixel Spacing gives the distance between rows first and between columns second.
    const auto ps = g.slices.front().Numbers("0028,0030");
    g.rowSpacing = ps.at(0);
    g.columnSpacing = ps.at(1);
    return g;
}

// The Hounsfield value of the voxel nearest to p, or nullopt outside the series.
std::optional<double> ValueAt(const SeriesGeometry& g, const Vec& p) {
    const ReadBack* best = nullptr;
    double bestDistance = 1e9;
    for (const auto& s : g.slices) {
        // Only the distance along the normal counts, so a point far from the slice's corner but in
        // its plane has distance 0. The slices need not be sorted for this.
        const double d = std::abs(Dot(Minus(p, ToVec(s.Numbers("0020,0032"))), g.normal));
        if (d < bestDistance) bestDistance = d, best = &s;
    }
    const Vec offset = Minus(p, ToVec(best->Numbers("0020,0032")));
    // Moving along a row changes the column index, hence row direction with column spacing. An
    // offset of 3.1 mm at 0.3 mm spacing gives 10.33, so column 10.
    const long c = std::lround(Dot(offset, g.row) / g.columnSpacing);
    const long r = std::lround(Dot(offset, g.column) / g.rowSpacing);
    // A point belongs to the nearest slice up to half the slice thickness away, 0.15 mm for 0.3 mm
    // slices. The small tolerance keeps a point exactly halfway between two slices from being lost
    // to rounding.
    if (bestDistance > 0.5 * best->Numbers("0018,0050").at(0) + 1e-6 || c < 0 || r < 0 ||
        c >= best->columns || r >= best->rows)
        return std::nullopt;
    const std::uint16_t stored = best->pixels[static_cast<std::size_t>(r) * best->columns + c];
    const bool isSigned = best->Text("0028,0103") == "1";
    // The same 16 bits mean different numbers: 0xFC18 is -1000 when signed and 64536 when
    // unsigned, so the file's Pixel Representation decides.
    const double raw = isSigned ? static_cast<std::int16_t>(stored) : stored;
    // Slope and intercept turn the stored value into Hounsfield units. With slope 1 and intercept
    // -1024, a stored 24 becomes -1000.
    return raw * best->Numbers("0028,1053").at(0) + best->Numbers("0028,1052").at(0);
}

struct EncodingCase {
    TransferSyntax syntax;
    bool unsignedStorage;
    const char* uid;
};

class CbctEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Runs once per EncodingCase on the default volume. The tags in the first block are read from the
// first slice only; the loop below checks what must hold in every slice.
TEST_P(CbctEncoding, FilesCarryTheSyntaxTheTagsAndTheAnatomy) {
    TempDir dir;
    CbctSpec spec;
    spec.syntax = GetParam().syntax;
    spec.unsignedStorage = GetParam().unsignedStorage;
    const auto study = phantom::WriteCbctStudy(dir.path(), spec);
    ASSERT_EQ(study.series.size(), 1u);
    ASSERT_EQ(study.series[0].files.size(), 200u);
    const SeriesGeometry g = ReadSeries(study.series[0].files);
    const ReadBack& first = g.slices.front();
    EXPECT_EQ(first.transferSyntax, GetParam().uid);
    EXPECT_EQ(first.Text("0008,0060"), "CT");
    EXPECT_NE(first.Text("0008,103e").find("CBCT"), std::string::npos);
    EXPECT_NE(first.Text("0008,1030").find("CBCT"), std::string::npos);
    EXPECT_EQ(first.Text("0020,000d"), study.studyInstanceUID);
    EXPECT_EQ(first.Text("0028,0004"), "MONOCHROME2");
    EXPECT_EQ(first.Text("0028,0103"), GetParam().unsignedStorage ? "0" : "1");
    // With slope 1 and intercept -1024, 12 unsigned bits cover -1024 to 3071, just enough for the
    // implant's 3000.
    EXPECT_EQ(first.Text("0028,0101"), GetParam().unsignedStorage ? "12" : "16");
    EXPECT_EQ(first.Numbers("0028,1052").at(0), GetParam().unsignedStorage ? -1024.0 : 0.0);
    EXPECT_EQ(first.Numbers("0028,0030"), (std::vector<double>{0.3, 0.3}));
    EXPECT_EQ(first.Numbers("0018,0050").at(0), 0.3);
    EXPECT_EQ(first.Numbers("0028,1050").at(0), 1000.0);
    EXPECT_EQ(first.Numbers("0028,1051").at(0), 4000.0);
    EXPECT_EQ(first.rows, 256);
    EXPECT_EQ(first.columns, 256);
    const Vec p0 = ToVec(first.Numbers("0020,0032"));
    std::set<std::string> sops;
    for (std::size_t k = 0; k < g.slices.size(); ++k) {
        const auto& s = g.slices[k];
        EXPECT_EQ(s.Text("0020,000e"), study.series[0].seriesInstanceUID);
        EXPECT_EQ(s.Text("0020,0013"), std::to_string(k + 1));
        sops.insert(s.Text("0008,0018"));
        const Vec step = Minus(ToVec(s.Numbers("0020,0032")), p0);
        // Measured from the first slice rather than from its neighbour, so small errors cannot add
        // up unseen: slice index 199 must lie 59.7 mm along the normal.
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(step[c], k * 0.3 * g.normal[c], 1e-6);
    }
    // The set drops duplicates, so equal sizes mean that no two slices share a SOP Instance UID.
    EXPECT_EQ(sops.size(), g.slices.size());
    for (const auto& landmark : phantom::CbctLandmarks()) {
        const auto value = ValueAt(g, landmark.point);
        // Here every landmark must lie inside the volume, unlike in the oblique test, which skips
        // those outside.
        ASSERT_TRUE(value) << landmark.name;
        EXPECT_EQ(*value, kExpectedHu.at(landmark.tissue)) << landmark.name;
    }
}

// Explicit little endian and JPEG 2000 run with both signed and unsigned storage, JPEG-LS with
// signed only. The last field is the transfer syntax UID that the file must carry.
INSTANTIATE_TEST_SUITE_P(
    Syntaxes, CbctEncoding,
    ::testing::Values(
        EncodingCase{TransferSyntax::ExplicitLittleEndian, false, "1.2.840.10008.1.2.1"},
        EncodingCase{TransferSyntax::ExplicitLittleEndian, true, "1.2.840.10008.1.2.1"},
        EncodingCase{TransferSyntax::JpegLsLossless, false, "1.2.840.10008.1.2.4.80"},
        EncodingCase{TransferSyntax::Jpeg2000Lossless, true, "1.2.840.10008.1.2.4.90"},
        EncodingCase{TransferSyntax::Jpeg2000Lossless, false, "1.2.840.10008.1.2.4.90"}));

// Turns on all three variants in one small study, so it also shows that they do not disturb each
// other.
TEST(CbctVariants, MissingSliceScoutAndSecondSeries) {
    TempDir dir;
    CbctSpec spec;
    spec.dimensions = {64, 48, 20};
    spec.missingSlice = 10;
    spec.scout = true;
    spec.secondSeries = true;
    const auto study = phantom::WriteCbctStudy(dir.path(), spec);
    ASSERT_EQ(study.series.size(), 2u);
    const SeriesGeometry g = ReadSeries(study.series[0].files);
    ASSERT_EQ(g.slices.size(), 19u);
    std::vector<double> gaps;
    for (std::size_t k = 1; k < g.slices.size(); ++k) {
        gaps.push_back(Dot(Minus(ToVec(g.slices[k].Numbers("0020,0032")),
                                 ToVec(g.slices[k - 1].Numbers("0020,0032"))),
                           g.normal));
    }
    // Gap 9 lies between the slices at indices 9 and 10. With the slice at index 10 left out, it
    // spans two steps, 0.6 mm instead of 0.3.
    for (std::size_t k = 0; k < gaps.size(); ++k) EXPECT_NEAR(gaps[k], k == 9 ? 0.6 : 0.3, 1e-6);
    // Instance numbers keep the hole too: 10 is followed by 12, not renumbered to 11.
    EXPECT_EQ(g.slices[9].Text("0020,0013"), "10");
    EXPECT_EQ(g.slices[10].Text("0020,0013"), "12");

    ASSERT_TRUE(study.scout);
    const ReadBack scout = ReadDicom(*study.scout);
    EXPECT_EQ(scout.Text("0020,000e"), study.series[0].seriesInstanceUID);
    // Rows run along x and columns down along -z, a coronal view. Its 20 rows and 64 columns
    // therefore match the volume's slice count and width, and the missing slice takes no row away.
    EXPECT_EQ(scout.Numbers("0020,0037"), (std::vector<double>{1, 0, 0, 0, 0, -1}));
    EXPECT_NE(scout.Text("0008,0008").find("LOCALIZER"), std::string::npos);
    EXPECT_EQ(scout.rows, 20);
    EXPECT_EQ(scout.columns, 64);

    const SeriesGeometry coarse = ReadSeries(study.series[1].files);
    // The second series halves the resolution: 20 slices become 10, 64 columns become 32, and 0.3
    // mm becomes 0.6 mm.
    EXPECT_EQ(coarse.slices.size(), 10u);
    const ReadBack& c0 = coarse.slices.front();
    EXPECT_EQ(c0.Text("0020,000d"), study.studyInstanceUID);
    EXPECT_NE(c0.Text("0020,000e"), study.series[0].seriesInstanceUID);
    EXPECT_EQ(c0.Text("0020,0011"), "2");
    // Sharing the Frame of Reference UID tells a reader that positions in both series use the same
    // coordinate system.
    EXPECT_EQ(c0.Text("0020,0052"), g.slices.front().Text("0020,0052"));
    EXPECT_EQ(c0.Numbers("0028,0030"), (std::vector<double>{0.6, 0.6}));
    EXPECT_EQ(c0.columns, 32);
}

TEST(CbctVariants, ObliqueSlicesKeepPositionsAndAnatomyConsistent) {
    TempDir dir;
    CbctSpec spec;
    spec.obliqueDegrees = 15.0;
    spec.syntax = TransferSyntax::JpegLsLossless;
    const auto study = phantom::WriteCbctStudy(dir.path(), spec);
    const SeriesGeometry g = ReadSeries(study.series[0].files);
    const double a = 15.0 * M_PI / 180.0;
    const auto iop = g.slices.front().Numbers("0020,0037");
    // The tilt is about the x axis: the row direction stays and the column direction turns towards
    // z. Their cross product, the slice normal, is (0, -sin a, cos a).
    const std::vector<double> expected{1, 0, 0, 0, std::cos(a), std::sin(a)};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(iop[i], expected[i], 1e-6);
    const Vec p0 = ToVec(g.slices.front().Numbers("0020,0032"));
    const Vec last = ToVec(g.slices.back().Numbers("0020,0032"));
    const Vec step = Minus(last, p0);
    EXPECT_NEAR(step[0], 0.0, 1e-6);
    // The 199 steps add up to 59.7 mm along the tilted normal, about -15.45 mm in y and 57.67 mm
    // in z.
    EXPECT_NEAR(step[1], -199 * 0.3 * std::sin(a), 1e-5);
    EXPECT_NEAR(step[2], 199 * 0.3 * std::cos(a), 1e-5);
    int checked = 0;
    for (const auto& landmark : phantom::CbctLandmarks()) {
        const auto value = ValueAt(g, landmark.point);
        if (!value) continue;  // the tilted box leaves some corners out
        ++checked;
        EXPECT_EQ(*value, kExpectedHu.at(landmark.tissue)) << landmark.name;
    }
    // Without a minimum the test would pass even if every landmark had been skipped.
    EXPECT_GE(checked, 6);
}

TEST(CbctIndependentReader, Dcm2niixConvertsTheSeriesWithoutComplaint) {
    TempDir dir;
    CbctSpec spec;
    spec.dimensions = {64, 64, 24};
    const auto study = phantom::WriteCbctStudy(dir.path(), spec);
    const auto out = dir.path() / "nifti";
    std::filesystem::create_directories(out);
    // Turns off the JSON sidecar and compression, so the result is a plain vol.nii. Error output
    // joins standard output, so a failed check can print both.
    const std::string command = "dcm2niix -b n -z n -o '" + out.string() + "' -f vol '" +
                                study.series[0].folder.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The output is read to its end first, so the converter cannot block on a full pipe. A shell
    // that cannot find the program also ends with a nonzero status.
    ASSERT_EQ(pclose(pipe), 0) << output;
    EXPECT_NE(output.find("Convert 24 DICOM"), std::string::npos) << output;
    EXPECT_NE(output.find("(64x64x24x1)"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(out / "vol.nii"));
}

TEST(CbctVolumeCache, HoldsTheVoxelsAndGeometryOfTheDicomSeries) {
    TempDir dir;
    CbctSpec spec;
    spec.dimensions = {40, 30, 6};
    const auto study = phantom::WriteCbctStudy(dir.path() / "dicom", spec);
    // Six slices at four per chunk give two chunks, the second with only two slices.
    const auto manifest =
        phantom::WriteCbctVolumeCache(dir.path() / "cache", spec, study.studyInstanceUID, 4);
    const SeriesGeometry g = ReadSeries(study.series[0].files);
    EXPECT_EQ(manifest["studyInstanceUID"], study.studyInstanceUID);
    EXPECT_EQ(manifest["dimensions"], (std::vector<int>{40, 30, 6}));
    const Vec origin = manifest["origin"].get<Vec>();
    const Vec p0 = ToVec(g.slices.front().Numbers("0020,0032"));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(origin[c], p0[c], 1e-6);
    ASSERT_EQ(manifest["chunks"].size(), 2u);
    const auto& chunk = manifest["chunks"][0];
    std::ifstream in(dir.path() / "cache" / "chunk-0.bin.gz", std::ios::binary);
    const std::string compressed((std::istreambuf_iterator<char>(in)), {});
    // Two bytes per voxel: 40 x 30 x 4 slices is 4800 voxels from 9600 bytes.
    std::vector<std::int16_t> voxels(chunk["uncompressedByteLength"].get<std::size_t>() / 2);
    z_stream zs{};
    // Window bits of 15 plus 16 make zlib expect a gzip header and trailer instead of its own
    // format.
    ASSERT_EQ(inflateInit2(&zs, 15 + 16), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = reinterpret_cast<Bytef*>(voxels.data());
    zs.avail_out = static_cast<uInt>(voxels.size() * 2);
    // One call must finish the stream. Data longer than the manifest's length would fill the
    // buffer before Z_STREAM_END is reached.
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    inflateEnd(&zs);
    for (int k = 0; k < 4; ++k) {
        const auto& pixels = g.slices[k].pixels;
        for (std::size_t n = 0; n < pixels.size(); ++n) {
            // Voxels lie slice after slice with 1200 values each, so slice 2 starts at 2400.
            // Stored values are compared directly, without slope or intercept.
            ASSERT_EQ(voxels[k * pixels.size() + n], static_cast<std::int16_t>(pixels[n]));
        }
    }
}

}  // namespace
}  // namespace velk::test
