/*
 * Checks that an image accepts a voxel buffer only if it fits its pixel type and geometry, then
 * reads values from it by index, by world position and as a scalar range. The buffer is shared
 * between images and not copied, and its size and the spacing are checked when the image is made.
 * World reads go through the geometry's inside test and return nothing beyond the border. The
 * range is worked out from the voxels, across threads for large volumes, unless the caller hands
 * over a known one.
 */
#include "imaging/core/Image.h"
#include "imaging/core/ScalarRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velk::img {
namespace {

// Copies the values' raw bytes, so the buffer does not depend on the vector passed in and a
// temporary will do. T must match the pixel type given to the image, because the bytes carry no
// type of their own.
template <typename T>
Image::Buffer BufferOf(const std::vector<T>& values) {
    auto bytes = std::make_shared<std::vector<std::byte>>(values.size() * sizeof(T));
    std::memcpy(bytes->data(), values.data(), bytes->size());
    return bytes;
}

// 3 x 2 x 2 int16 voxels valued 100 * k + 10 * j + i, spacing 0.5 x 1 x 2.
std::shared_ptr<Image> Ramp() {
    // The first index runs fastest, the order in which the image addresses its voxels. The offset
    // of -50 gives negative values too: voxel (0,0,0) holds -50 and voxel (2,1,1) holds 100 + 10 +
    // 2 - 50 = 62.
    std::vector<std::int16_t> values;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 3; ++i) values.push_back(100 * k + 10 * j + i - 50);
    const ImageGeometry g({0, 0, 0}, Mat3::identity(), {0.5, 1, 2}, {3, 2, 2});
    return std::make_shared<Image>(PixelType::Int16, g, BufferOf(values));
}

TEST(Image, BytesPerVoxelForEachType) {
    struct Case {
        PixelType type;
        std::size_t bytes;
        const char* name;
    };
    const Case cases[] = {{PixelType::Int16, 2, "int16"},
                          {PixelType::UInt16, 2, "uint16"},
                          {PixelType::UInt8, 1, "uint8"},
                          {PixelType::Int32, 4, "int32"},
                          {PixelType::Float32, 4, "float32"}};
    for (const Case& c : cases) {
        EXPECT_EQ(bytesPerVoxel(c.type), c.bytes);
        EXPECT_EQ(pixelTypeName(c.type), c.name);
        // 3 x 2 x 2 makes 12 voxels, so int16 needs 24 bytes and float32 needs 48.
        EXPECT_EQ(Image::expectedBytes(c.type, {3, 2, 2}), 12 * c.bytes);
    }
}

TEST(Image, RefusesABufferOfAnotherSize) {
    const ImageGeometry g({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {3, 2, 2});
    for (const PixelType type : {PixelType::Int16, PixelType::UInt16, PixelType::UInt8,
                                 PixelType::Int32, PixelType::Float32}) {
        const std::size_t good = Image::expectedBytes(type, g.dims());
        // The size must match exactly: one byte too many is refused just like one too few.
        for (const std::size_t size : {good - 1, good + 1, std::size_t{0}}) {
            auto buffer = std::make_shared<std::vector<std::byte>>(size);
            EXPECT_THROW(Image(type, g, buffer), std::invalid_argument) << size;
        }
        EXPECT_NO_THROW(Image(type, g, std::make_shared<std::vector<std::byte>>(good)));
    }
    EXPECT_THROW(Image(PixelType::UInt8, g, nullptr), std::invalid_argument);
    // An empty buffer does match a volume of 0 voxels, so this case shows that a zero dimension is
    // refused in its own right.
    const ImageGeometry empty({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {3, 0, 2});
    EXPECT_THROW(Image(PixelType::UInt8, empty, std::make_shared<std::vector<std::byte>>()),
                 std::invalid_argument);
}

TEST(Image, SharesItsBufferAndReadsValues) {
    const auto image = Ramp();
    EXPECT_EQ(image->voxelCount(), 12u);
    EXPECT_EQ(image->valueAtIndex(0, 0, 0), -50);
    EXPECT_EQ(image->valueAtIndex(2, 1, 1), 62);
    EXPECT_EQ(image->voxels<std::int16_t>()[1], -49);
    const auto range = image->scalarRange();
    EXPECT_EQ(range.first, -50);
    EXPECT_EQ(range.second, 62);
    EXPECT_FALSE(image->voiWindow().has_value());
    // The second image takes the same voxels with a VOI window of its own. Equal data pointers
    // prove that nothing was copied.
    const Image other(PixelType::Int16, image->geometry(), image->sharedVoxels(),
                      image->byteCount(), VoiWindow{40, 400});
    EXPECT_EQ(other.data(), image->data());
    EXPECT_EQ(other.voiWindow(), (VoiWindow{40, 400}));
}

TEST(Image, ValueAtWorldNearestAndLinear) {
    const auto image = Ramp();
    // World (0.5, 0, 0) is voxel (1,0,0); (0.75, 0.5, 1) lies between four voxels.
    EXPECT_EQ(*image->valueAtWorld({0.5, 0, 0}, Interpolation::Nearest), -49);
    // Divided by the spacing this is index (1.2, 0.6, 0.6), which rounds to voxel (1,1,1): 100 +
    // 10 + 1 - 50 = 61.
    EXPECT_EQ(*image->valueAtWorld({0.6, 0.6, 1.2}, Interpolation::Nearest), 61);
    // Index (1.5, 0.5, 0.5). The ramp is linear along each axis, so interpolation gives exactly
    // 6.5.
    EXPECT_DOUBLE_EQ(*image->valueAtWorld({0.75, 0.5, 1}, Interpolation::Linear),
                     -50 + 1.5 + 5 + 50);
    // Half a voxel beyond the last centre is still inside and repeats the border value.
    EXPECT_DOUBLE_EQ(*image->valueAtWorld({1.25, 0, 0}, Interpolation::Linear), -48);
    // 1.3 / 0.5 = 2.6 is past the border at 2.5, and -1.1 / 2 = -0.55 is past the one at -0.5.
    EXPECT_FALSE(image->valueAtWorld({1.3, 0, 0}, Interpolation::Nearest).has_value());
    EXPECT_FALSE(image->valueAtWorld({0, 0, -1.1}, Interpolation::Linear).has_value());
}

// A zero spacing has no world-to-index map: no point may count as inside, where a read
// would use a non-finite index.
TEST(Image, ZeroSpacingHoldsNoWorldPointAndIsRefused) {
    // Four values fit the 2 x 2 x 1 voxels used below, so the buffer size cannot be the reason for
    // the refusals.
    const std::vector<std::int16_t> values{1, 2, 3, 4};
    const ImageGeometry flat({0, 0, 0}, Mat3::identity(), {1, 1, 0}, {2, 2, 1});
    for (const Vec3& world : {Vec3{0, 0, 0}, Vec3{0.5, 0.5, 0}, Vec3{1, 0, 0.25}}) {
        EXPECT_FALSE(flat.isInside(world));
    }
    EXPECT_THROW(Image(PixelType::Int16, flat, BufferOf(values)), std::invalid_argument);
    const double nan = std::nan("");
    // Negative, NaN and infinite spacings are refused as well. Each sits on a different axis, so a
    // check of one axis alone would not pass.
    for (const Vec3& spacing : {Vec3{-1, 1, 1}, Vec3{1, nan, 1}, Vec3{1, 1, HUGE_VAL}}) {
        EXPECT_THROW(
            Image(PixelType::Int16, ImageGeometry({0, 0, 0}, Mat3::identity(), spacing, {2, 2, 1}),
                  BufferOf(values)),
            std::invalid_argument);
    }
}

TEST(Image, FloatRangeSkipsNan) {
    const std::vector<float> values{1.5f, std::nanf(""), -2.25f, 8.0f};
    const Image image(PixelType::Float32,
                      ImageGeometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {4, 1, 1}),
                      BufferOf(values));
    // The expected values are exact in float and in double, so plain equality works.
    EXPECT_EQ(image.scalarRange(), (std::pair{-2.25, 8.0}));
}

// Each integer type's range reaches the ends of the type, wherever in the buffer they lie.
TEST(Image, IntegerRangeReachesTheEndsOfEachType) {
    const ImageGeometry line({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {5, 1, 1});
    struct Case {
        PixelType type;
        Image::Buffer buffer;
        std::pair<double, double> range;
    };
    // The buffers mix the extremes with ordinary values. Reading a type with the wrong sign would
    // show: 65535 as int16 is -1. The uint8 minimum is 1, so the range comes from the data and not
    // from the type's limits. The int32 minimum is written as a subtraction because 2147483648
    // does not fit an int.
    const Case cases[] = {
        {PixelType::Int16, BufferOf<std::int16_t>({7, -32768, 0, 32767, 7}), {-32768, 32767}},
        {PixelType::UInt16, BufferOf<std::uint16_t>({65535, 3, 0, 9, 1}), {0, 65535}},
        {PixelType::UInt8, BufferOf<std::uint8_t>({200, 255, 17, 17, 1}), {1, 255}},
        {PixelType::Int32,
         BufferOf<std::int32_t>({5, 5, -2147483647 - 1, 2147483647, 5}),
         {-2147483648.0, 2147483647.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(pixelTypeName(c.type)));
        EXPECT_EQ(Image(c.type, line, c.buffer).scalarRange(), c.range);
    }
}

// A volume of a study's size is split between threads: the extremes count wherever they lie,
// and a share holding only NaNs leaves the others' range alone.
TEST(Image, RangeOfAStudySizedVolumeSeesEveryShare) {
    const ImageGeometry::Dims dims{512, 512, 40};
    const std::size_t count = 512u * 512u * 40u;
    const ImageGeometry geometry({0, 0, 0}, Mat3::identity(), {1, 1, 1}, dims);
    // The low value goes to the first voxel, just past the middle, and the last voxel, with the
    // high value at the mirrored place. The count is even, so the two never fall on the same
    // voxel.
    for (const std::size_t at : {std::size_t{0}, count / 2 + 1, count - 1}) {
        SCOPED_TRACE(at);
        std::vector<std::int16_t> values(count, 100);
        values[at] = -1000;
        values[count - 1 - at] = 3000;
        EXPECT_EQ(Image(PixelType::Int16, geometry, BufferOf(values)).scalarRange(),
                  (std::pair{-1000.0, 3000.0}));
    }
    // With no number at all the range falls back to (0, 0).
    std::vector<float> floats(count, std::nanf(""));
    EXPECT_EQ(Image(PixelType::Float32, geometry, BufferOf(floats)).scalarRange(),
              (std::pair{0.0, 0.0}));
    // Both numbers lie within the last seven voxels, so earlier shares find nothing but NaN.
    floats[count - 7] = -4.5f;
    floats[count - 3] = 2.0f;
    EXPECT_EQ(Image(PixelType::Float32, geometry, BufferOf(floats)).scalarRange(),
              (std::pair{-4.5, 2.0}));
}

// Parts gathered from several threads, in any order, give the range of one pass over them all;
// an image made with that range reports it without reading its voxels.
TEST(ScalarRangeGatherer, PartsFromSeveralThreadsGiveTheWholeRange) {
    std::vector<std::int16_t> values(3000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::int16_t>(i % 97);
    // The low value falls in the third part (1000 to 1499) and the high one in the sixth, so
    // neither part alone has the whole range.
    values[1234] = -1024;
    values[2999] = 3071;
    const auto* bytes = reinterpret_cast<const std::byte*>(values.data());
    ScalarRangeGatherer gatherer(PixelType::Int16);
    std::vector<std::thread> parts;
    // 3000 is a multiple of 500, which gives six full parts; with another count the last part
    // would read past the end.
    for (std::size_t first = 0; first < values.size(); first += 500) {
        // The start is captured by value because the loop moves on while the threads run. Offsets
        // and sizes are in bytes, two per voxel.
        parts.emplace_back([&, first] { gatherer.add(bytes + 2 * first, 2 * 500); });
    }
    // The threads use the gatherer and the values by reference, so they must finish before the
    // result is read.
    for (std::thread& part : parts) part.join();
    // The byte total lets a caller see whether the parts covered the volume: 6 * 1000 = 6000.
    EXPECT_EQ(gatherer.coveredBytes(), 2 * values.size());
    EXPECT_EQ(gatherer.range(), ScalarRangeOf(PixelType::Int16, bytes, values.size()));
    EXPECT_EQ(gatherer.range(), (std::pair{-1024.0, 3071.0}));

    ScalarRangeGatherer onlyNans(PixelType::Float32);
    const std::vector<float> nans(8, std::nanf(""));
    onlyNans.add(reinterpret_cast<const std::byte*>(nans.data()), 4 * nans.size());
    EXPECT_EQ(onlyNans.range(), (std::pair{0.0, 0.0}));

    const ImageGeometry line({0, 0, 0}, Mat3::identity(), {1, 1, 1}, {3, 1, 1});
    const Image::Buffer three = BufferOf<std::int16_t>({1, 2, 3});
    // The given range deliberately disagrees with the voxels 1 to 3. Getting it back shows that
    // they were not scanned.
    const Image known(PixelType::Int16, line, Image::Voxels(three, three->data()), three->size(),
                      std::nullopt, std::pair{-5.0, 9.0});
    EXPECT_EQ(known.scalarRange(), (std::pair{-5.0, 9.0}));
}

}  // namespace
}  // namespace velk::img
