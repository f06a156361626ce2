/*
 * Checks how a decoded volume becomes an image: its geometry, its pixel type, who ends up holding
 * the voxel bytes, and what is refused. The tests start from one small volume, change a field or
 * two, pass it to ToMitkImage and look at the returned image and the log lines caught by the
 * fixture's sink. Bad dimensions or a wrong buffer size give a null image and one log line,
 * whereas an unsupported dtype throws std::invalid_argument.
 */
#include "viewer/study/MitkImageAdapter.h"

#include "core/Logger.h"
#include "testsupport/MemoryLogSink.h"

#include "testsupport/ExpectNearVec3.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace velk {
namespace {

// The logger is process-wide; each test adds its own sink and reads the adapter's lines.
class MitkImageAdapterTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::Instance().AddSink(sink_); }

    std::vector<std::string> AdapterLines() const {
        // Other code may write to the same logger, so lines are picked by name; the copy returned
        // stays valid when a test clears the sink.
        std::vector<std::string> lines;
        for (const std::string& line : sink_->lines) {
            if (line.find("MitkImageAdapter") != std::string::npos) lines.push_back(line);
        }
        return lines;
    }

    std::shared_ptr<test::MemoryLogSink> sink_ = std::make_shared<test::MemoryLogSink>();
};

// 3 x 2 x 4 int16 voxels valued by their index, anisotropic spacing.
VELKVolumeData Volume() {
    VELKVolumeData v;
    v.dtype = "int16";
    v.dimensions = {3, 2, 4};
    v.spacing = {0.25, 0.5, 0.3};
    v.origin = {-10, 20, 5};
    v.direction = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    v.studyInstanceUID = "1.2.3";
    std::vector<std::int16_t> values(24);
    // Values run from -100 to 130 in steps of 10, so a voxel read from the wrong index gives a
    // wrong value.
    for (int i = 0; i < 24; ++i) values[i] = static_cast<std::int16_t>(i * 10 - 100);
    v.voxels = VoxelBytes(48);
    std::memcpy(v.voxels.data(), values.data(), 48);
    return v;
}

using test::ExpectNear;

TEST_F(MitkImageAdapterTest, ConvertsGeometryAndPixels) {
    const img::ImagePtr image = ToMitkImage(Volume());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelType(), img::PixelType::Int16);
    EXPECT_EQ(image->dims(), (img::ImageGeometry::Dims{3, 2, 4}));
    EXPECT_EQ(image->geometry().timeSteps(), 1);
    ExpectNear(image->geometry().spacing(), {0.25, 0.5, 0.3});
    ExpectNear(image->geometry().indexToWorld({0, 0, 0}), {-10, 20, 5});
    ExpectNear(image->geometry().indexToWorld({2, 1, 3}), {-9.5, 20.5, 5.9});
    // x runs fastest, then y, then z: the index is 2 * 6 + 1 * 3 + 1 = 16 and its value 60.
    EXPECT_EQ(image->valueAtIndex(1, 1, 2), (2 * 6 + 1 * 3 + 1) * 10 - 100);
    EXPECT_NE(image->data(), Volume().voxels.data());
    const auto lines = AdapterLines();
    ASSERT_EQ(lines.size(), 1u);
    // The literal is split after each \x97 because a hex escape would otherwise take in the digit
    // that follows it.
    EXPECT_NE(lines[0].find("ToMitkImage: converted volume 3\xC3\x97"
                            "2\xC3\x97"
                            "4 dtype=int16 study=1.2.3"),
              std::string::npos);
}

TEST_F(MitkImageAdapterTest, AVolumeHandedOverGivesItsVoxelsToTheImage) {
    VELKVolumeData handedOver = Volume();
    // The address is noted before the move; finding it again in the image shows that the buffer
    // was taken over, not copied.
    const std::byte* decoded = handedOver.voxels.data();
    const img::ImagePtr taken = ToMitkImage(std::move(handedOver));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->data(), decoded);
    EXPECT_EQ(taken->valueAtIndex(2, 1, 3), 23 * 10 - 100);

    const VELKVolumeData kept = Volume();
    const img::ImagePtr copied = ToMitkImage(kept);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->data(), kept.voxels.data());
    EXPECT_EQ(kept.voxels.size(), 48u);
    EXPECT_EQ(copied->valueAtIndex(2, 1, 3), 23 * 10 - 100);
}

TEST_F(MitkImageAdapterTest, StacksSlicesAlongThePlaneNormalNotTheThirdDirection) {
    // Axis 0 along +y, axis 1 along +z: the normal y x z is +x, whatever the third vector says.
    for (const double third : {1.0, -1.0}) {
        VELKVolumeData v = Volume();
        v.direction = {0, 1, 0, 0, 0, 1, third, 0, 0};
        const img::ImagePtr image = ToMitkImage(v);
        ASSERT_TRUE(image);
        ExpectNear(image->geometry().axis(0), {0, 1, 0});
        ExpectNear(image->geometry().axis(1), {0, 0, 1});
        ExpectNear(image->geometry().axis(2), {1, 0, 0});
        // Two slices of 0.3 mm along +x lead to -9.4; following the third vector would give -10.6
        // when it is -1.
        ExpectNear(image->geometry().indexToWorld({1, 1, 2}), {-10 + 0.6, 20.25, 5.5});
    }
}

TEST_F(MitkImageAdapterTest, RefusalsAndTheirLines) {
    struct Case {
        std::array<std::int32_t, 3> dims;
        std::size_t bytes;
        const char* line;
    };
    // Dimensions are checked before the buffer size, and the first bad one is named, hence 0 for
    // {0, 0, 10}. The size must match exactly: 3 * 2 * 4 voxels of 2 bytes are 48, and a fifth
    // slice makes it 60.
    const Case cases[] = {
        {{512, 512, 0}, 48, "\"ToMitkImage: invalid dimension 2 = 0\""},
        {{0, 0, 10}, 48, "\"ToMitkImage: invalid dimension 0 = 0\""},
        {{3, 2, 4}, 0, "\"ToMitkImage called with empty buffer\""},
        {{3, 2, 4}, 47, "\"ToMitkImage: voxel buffer holds 47 bytes, expected 48\""},
        {{3, 2, 5}, 48, "\"ToMitkImage: voxel buffer holds 48 bytes, expected 60\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sink_->lines.clear();
        VELKVolumeData v = Volume();
        v.dimensions = c.dims;
        v.voxels = VoxelBytes(c.bytes);
        EXPECT_EQ(ToMitkImage(v), nullptr);
        const auto lines = AdapterLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    }
}

TEST_F(MitkImageAdapterTest, DtypeTableAndUnsupportedDtypes) {
    EXPECT_EQ(PixelTypeForDtype("int16"), img::PixelType::Int16);
    EXPECT_EQ(PixelTypeForDtype("float32"), img::PixelType::Float32);
    // Names are matched by exact case, so INT16 is as unsupported as uint8.
    for (const char* dtype : {"uint8", "INT16", "float64", ""}) {
        try {
            PixelTypeForDtype(dtype);
            ADD_FAILURE() << dtype;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("MitkImageAdapter: unsupported dtype '") + dtype + "'");
        }
    }
    VELKVolumeData v = Volume();
    v.dtype = "uint8";
    EXPECT_THROW(ToMitkImage(v), std::invalid_argument);
    v.voxels = VoxelBytes();  // an empty buffer is refused before the dtype is looked at
    EXPECT_EQ(ToMitkImage(v), nullptr);
    VELKVolumeData f = Volume();
    f.dtype = "float32";
    // 24 voxels of 4 bytes; the 48 bytes of the int16 volume would not match this dtype.
    f.voxels = VoxelBytes(96);
    ASSERT_TRUE(ToMitkImage(f));
    EXPECT_EQ(ToMitkImage(f)->pixelType(), img::PixelType::Float32);
}

}  // namespace
}  // namespace velk
