// The main headers of compressed frames.

#include "imaging/dicom/Jpeg2000MainHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::img {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

// A marker segment: the marker, its length, then body.
Bytes Segment(std::uint8_t marker, const Bytes& body) {
    const std::size_t length = body.size() + 2;
    return Join({{0xFF, marker, static_cast<std::uint8_t>(length >> 8),
                  static_cast<std::uint8_t>(length & 0xFF)},
                 body});
}

// A box of JP2: its length, its type, then body; length 0 means "to the end of the file".
Bytes Box(const char* type, const Bytes& body, bool lengthToTheEnd = false) {
    const std::size_t length = lengthToTheEnd ? 0 : body.size() + 8;
    Bytes box = {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                 static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
    box.insert(box.end(), type, type + 4);
    return Join({box, body});
}

const Bytes kSoc = {0xFF, 0x4F};
const Bytes kSot = {0xFF, 0x90, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 1, 0xFF, 0x93};
const Bytes kCodestream = Join({kSoc, Segment(0x51, Bytes(38, 0)), Segment(0x64, {0, 1}), kSot});
const Bytes kJp2Signature = {0x0D, 0x0A, 0x87, 0x0A};

TEST(Jpeg2000MainHeader, FitsOnlyWhenEverySegmentBeforeTheFirstTileLiesInside) {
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

}  // namespace
}  // namespace velk::img
