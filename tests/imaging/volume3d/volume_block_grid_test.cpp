#include "imaging/core/WorkerPool.h"
#include "imaging/volume3d/VolumeBlockGrid.h"
#include "imaging/volume3d/VolumeTransferTables.h"

#include <gtest/gtest.h>
#include <vtkColorTransferFunction.h>
#include <vtkPiecewiseFunction.h>
#include <vtkSmartPointer.h>
#include <vtkVolumeProperty.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace velk::img {
namespace {

// 20 x 20 x 20 int16 voxels of 0 with one voxel of 700; blocks of 8 cells: 3 along each axis.
ImagePtr oneBrightVoxel(int i, int j, int k) {
    const ImageGeometry::Dims dims{20, 20, 20};
    const ImageGeometry geometry(Vec3{}, Mat3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}),
                                 Vec3{1, 1, 1}, dims);
    auto bytes =
        std::make_shared<std::vector<std::byte>>(Image::expectedBytes(PixelType::Int16, dims));
    reinterpret_cast<std::int16_t*>(bytes->data())[i + 20 * (j + 20 * k)] = 700;
    return std::make_shared<const Image>(PixelType::Int16, geometry, std::move(bytes));
}

struct BlockCase {
    int voxel;  // x of the bright voxel, at y = z = 4
    // What block 1 along x (cells 8 ... 15, voxels 8 ... 16) makes of it.
    float high;
    bool uniform;
};

class BlockGridRanges : public testing::TestWithParam<BlockCase> {};

// A block's range covers its cells' corners and the voxels beside them that central
// differences read: one voxel more on each side.
TEST_P(BlockGridRanges, CoverTheVoxelsThatSamplesAndGradientsRead) {
    const BlockCase& c = GetParam();
    WorkerPool pool(2);
    const VolumeBlockGrid grid(*oneBrightVoxel(c.voxel, 4, 4), pool);
    ASSERT_EQ(grid.blocks(), (std::array<int, 3>{3, 3, 3}));
    const std::size_t block = grid.blockOf(8, 0, 0);
    EXPECT_EQ(grid.range(block).low, 0.0f) << c.voxel;
    EXPECT_EQ(grid.range(block).high, c.high) << c.voxel;
    EXPECT_EQ(grid.isUniform(block), c.uniform) << c.voxel;
}

INSTANTIATE_TEST_SUITE_P(Neighbours, BlockGridRanges,
                         testing::Values(BlockCase{5, 0.0f, true}, BlockCase{6, 0.0f, true},
                                         BlockCase{7, 700.0f, false}, BlockCase{12, 700.0f, false},
                                         BlockCase{17, 700.0f, false}, BlockCase{18, 0.0f, true}));

vtkSmartPointer<vtkVolumeProperty> propertyWithOpacity(
    std::initializer_list<std::pair<double, double>> points, double unitDistance) {
    auto property = vtkSmartPointer<vtkVolumeProperty>::New();
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    colour->AddRGBPoint(-1000.0, 0.0, 0.0, 0.0);
    colour->AddRGBPoint(1000.0, 1.0, 0.5, 0.25);
    auto opacity = vtkSmartPointer<vtkPiecewiseFunction>::New();
    for (const auto& [x, a] : points) opacity->AddPoint(x, a);
    property->SetColor(colour);
    property->SetScalarOpacity(opacity);
    property->SetScalarOpacityUnitDistance(unitDistance);
    return property;
}

TEST(VolumeTransferTables, CorrectTheOpacityForTheStepAndKeepItForOneValue) {
    const auto property = propertyWithOpacity({{-1000.0, 0.0}, {0.0, 0.0}, {1000.0, 0.5}}, 2.0);
    const VolumeTransferTables tables(*property, PixelType::Int16, {-1000.0, 1000.0}, 0.5);
    const int at1000 = tables.indexOf(1000.0f);
    EXPECT_NEAR(tables.plain(at1000).a, 0.5, 1e-6);
    // Four steps of 0.5 mm let through what one unit distance of 2 mm does.
    EXPECT_NEAR(std::pow(1.0 - tables.step(at1000).a, 4.0), 0.5, 1e-5);
    EXPECT_NEAR(tables.plain(at1000).r, 1.0, 1e-6);
    EXPECT_NEAR(tables.plain(tables.indexOf(0.0f)).g, 0.25, 1e-6);
    EXPECT_FALSE(tables.anyOpaqueBetween(-1000.0f, 0.0f));
    EXPECT_TRUE(tables.anyOpaqueBetween(-10.0f, 1.0f));
    // Without a gradient function every gradient is fully opaque.
    EXPECT_FALSE(tables.hasGradientOpacity());
    EXPECT_EQ(tables.gradientOpacity(123.0f), 1.0f);
}

TEST(VolumeTransferTables, SpreadWideTypesOverTheirRange) {
    const auto property = propertyWithOpacity({{-1000.0, 0.0}, {1000.0, 1.0}}, 1.0);
    const VolumeTransferTables tables(*property, PixelType::Float32, {-1000.0, 1000.0}, 1.0);
    EXPECT_NEAR(tables.plain(tables.indexOf(0.0f)).a, 0.5, 1e-3);
    EXPECT_EQ(tables.indexOf(-5000.0f), tables.indexOf(-1000.0f));
    EXPECT_EQ(tables.indexOf(5000.0f), tables.indexOf(1000.0f));
}

}  // namespace
}  // namespace velk::img
