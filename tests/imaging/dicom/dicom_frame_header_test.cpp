// The main headers of compressed frames, which the scan reads before a compressed file may
// size any buffer.

#include "dicom_corpus_edits.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "imaging/dicom/Jpeg2000MainHeader.h"
#include "imaging/dicom/JpegFrameHeader.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velk::img {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Builds JPEG and JPEG 2000 byte streams by hand and checks how their headers are parsed, then
// checks the same concern through the whole reader. Join, Segment and Box assemble the streams, so
// a case differs from a well-formed one in just the bytes it is about. The first two tests call
// the header parsers directly on these streams. The last one pushes a real file's header data back
// by a large segment and compares the decoded pixels with those of the untouched file.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A marker segment: the marker, its length, then body.
Bytes Segment(std::uint8_t marker, const Bytes& body) {
    // The length counts its own two bytes but not the marker: the 15 bytes of kFrameBody give 17,
    // written high byte first as 0x00, 0x11.
    const std::size_t length = body.size() + 2;
    return Join({{0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length & 0xFF)},
                 body});
}

// P = 12, Y = 0x0100, X = 0x0040, Nf = 3 (components follow, unread).
const Bytes kFrameBody = {12, 0x01, 0x00, 0x00, 0x40, 3, 1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0};
const Bytes kSoi = {0xFF, 0xD8};

TEST(JpegFrameHeader, IsFoundPastOtherSegmentsButNeverPastTheBytes) {
    struct Case {
        std::string name;
        Bytes stream;
        bool found;
    };
    // The same body serves the accepted and most of the refused streams, so the marker or its
    // surroundings must decide. 0xC4 lies among the frame header markers yet is a Huffman table,
    // and the 0xE1 segment claims 65535 bytes where one follows its length.
    const std::vector<Case> cases = {
        {"baseline frame header", Join({kSoi, Segment(0xC0, kFrameBody)}), true},
        {"lossless frame header after APP0 and DQT",
         Join({kSoi, Segment(0xE0, Bytes(14, 0)), Segment(0xDB, Bytes(65, 1)),
               Segment(0xC3, kFrameBody)}),
         true},
        {"JPEG-LS frame header", Join({kSoi, Segment(0xF7, kFrameBody)}), true},
        {"fill and stray bytes before the marker",
         Join({kSoi, {0x00, 0xFF, 0xFF}, Segment(0xC1, kFrameBody)}), true},
        {"DHT is no frame header", Join({kSoi, Segment(0xC4, kFrameBody)}), false},
        {"a scan before any frame header",
         Join({kSoi, Segment(0xDA, Bytes(8, 0)), Segment(0xC0, kFrameBody)}), false},
        {"a segment running past the end", Join({kSoi, {0xFF, 0xE1, 0xFF, 0xFF, 0x00}}), false},
        {"a frame header cut short", Join({kSoi, {0xFF, 0xC0, 0x00, 0x11, 12, 0x01}}), false},
        {"no start of image", Segment(0xC0, kFrameBody), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = ReadJpegFrameHeader(c.stream);
        ASSERT_EQ(header.has_value(), c.found);
        // A refused stream has no header to dereference.
        if (!c.found) continue;
        // Height precedes width in the body, and the two differ (256 and 64), so reading them in
        // the wrong order would show.
        EXPECT_EQ(header->width, 0x40);
        EXPECT_EQ(header->height, 0x100);
        EXPECT_EQ(header->components, 3);
        EXPECT_EQ(header->precision, 12);
    }
}

// A box of JP2: its length, its type, then body; length 0 means "to the end of the file".
Bytes Box(const char* type, const Bytes& body, bool lengthToTheEnd = false) {
    // The length covers the eight bytes of length and type as well: the four-byte signature makes
    // a box of 12.
    const std::size_t length = lengthToTheEnd ? 0 : body.size() + 8;
    Bytes box = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                 static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    // Exactly four characters are copied, which is why a shorter type such as "jP  " is padded
    // with spaces.
    box.insert(box.end(), type, type + 4);
    return Join({box, body});
}

const Bytes kSoc = {0xFF, 0x4F};
// The tile-part header declares 10 bytes, its length field and the eight after it; the
// start-of-data marker follows.
const Bytes kSot = {0xFF, 0x90, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93};
// Built from kSoc and kSot, so it must stay below them: globals in one source file are initialized
// in order of definition. The size segment is all zeros, so the expected result rests on the
// segment structure and not on image dimensions.
const Bytes kCodestream = Join({kSoc, Segment(0x51, Bytes(38, 0)), Segment(0x64, {0, 1}), kSot});
const Bytes kJp2Signature = {0x0D, 0x0A, 0x87, 0x0A};

TEST(Jpeg2000MainHeader, FitsOnlyWhenEverySegmentBeforeTheFirstTileLiesInside) {
    // The refused streams break the walk in different ways: a length of 65535 beyond the end, no
    // tile marker, a stray byte in place of a marker, and a box claiming 0x00010000 = 65536 bytes
    // with only its eight-byte header there.
    const struct {
        std::string name;
        Bytes frame;
        bool fits;
    } cases[] = {
        {"raw codestream", kCodestream, true},
        {"unknown marker whose length runs past the end",
         Join({kSoc, Segment(0x51, Bytes(38, 0)), {0xFF, 0x00, 0xFF, 0xFF}, kSot}), false},
        {"no tile", Join({kSoc, Segment(0x51, Bytes(38, 0))}), false},
        {"no marker where a segment should start",
         Join({kSoc, Segment(0x51, Bytes(38, 0)), {0x00}, kSot}), false},
        {"JP2 boxes around it",
         Join({Box("jP  ", kJp2Signature), Box("ftyp", Bytes(12, 0)), Box("jp2c", kCodestream)}),
         true},
        {"JP2 codestream box reaching to the end",
         Join({Box("jP  ", kJp2Signature), Box("jp2c", kCodestream, true)}), true},
        {"JP2 box running past the end",
         Join({Box("jP  ", kJp2Signature), {0x00, 0x01, 0x00, 0x00, 'j', 'p', '2', 'h'}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Jpeg2000MainHeaderFits(c.frame), c.fits);
    }
}

// Copies the voxels out, because the reader that produced the image is gone when the function
// returns.
std::vector<std::byte> PixelsOf(const fs::path& file) {
    DicomSeriesReader reader({file.string()});
    reader.analyzeInputFiles();
    reader.loadImages();
    const Image& image = *reader.output(0).image;
    return {image.data(), image.data() + image.byteCount()};
}

// The scan reads the first kilobytes of a frame for its header and all of it when the header
// lies further in, as after a large application or comment segment.
TEST(DicomFrameHeaders, HeadersPastTheFirstKilobytesStillDecodeToTheSamePixels) {
    ASSERT_TRUE(fs::is_directory(test::kCorpus)) << "python3-pydicom is not installed";
    const struct {
        std::string file;
        // Marker after whose segment the padding goes. In JPEG 2000 the size segment must directly
        // follow the start of the codestream, so the padding can come only after it.
        std::uint8_t segmentAfter;
        std::uint8_t marker;
    } cases[] = {
        {"JPGExtended.dcm", 0xD8, 0xEF},            // APP15 right after SOI
        {"MR_small_jp2klossless.dcm", 0x51, 0x64},  // COM right after SIZ
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        const fs::path padded = dir / "padded.dcm";
        test::EditedCorpusFile(
            c.file, test::WithFirstFragment([&](std::vector<Uint8>& code) {
                // The start-of-image marker has no length field to step over, so its end is simply
                // offset 2.
                const std::size_t at =
                    c.segmentAfter == 0xD8 ? 2 : test::PastSegment(code, c.segmentAfter);
                // 9000 bytes push the real header past the first kilobytes, and 9002 still fits
                // the 16-bit length. The filler holds no 0xFF that could pass for a marker.
                const Bytes segment = Segment(c.marker, Bytes(9000, 0x20));
                code.insert(code.begin() + static_cast<long>(at), segment.begin(), segment.end());
            }))(padded);
        EXPECT_EQ(PixelsOf(padded), PixelsOf(test::kCorpus / c.file));
    }
}

}  // namespace
}  // namespace velk::img
