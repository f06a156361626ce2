#include "imaging/volume3d/VolumeFrameRequest.h"
#include "imaging/volume3d/VolumeRayCaster.h"
#include "imaging/volume3d/VtkVolumeData.h"

#include <gtest/gtest.h>
#include <vtkCamera.h>
#include <vtkColorTransferFunction.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velk::img {
namespace {

constexpr int kSize = 64;
const std::array<double, 3> kBottom{0.0, 0.0, 0.2};
const std::array<double, 3> kTop{0.0, 0.4, 0.6};

using Fill = std::function<double(int i, int j, int k)>;

template <typename T>
ImagePtr volumeOf(PixelType type, const ImageGeometry& geometry, const Fill& fill) {
    const auto& dims = geometry.dims();
    auto bytes = std::make_shared<std::vector<std::byte>>(Image::expectedBytes(type, dims));
    auto* values = reinterpret_cast<T*>(bytes->data());
    for (int k = 0; k < dims[2]; ++k) {
        for (int j = 0; j < dims[1]; ++j) {
            for (int i = 0; i < dims[0]; ++i) {
                *values++ = static_cast<T>(fill(i, j, k));
            }
        }
    }
    return std::make_shared<const Image>(type, geometry, std::move(bytes));
}

ImagePtr volume(PixelType type, const ImageGeometry& geometry, const Fill& fill) {
    return withPixelType(type,
                         [&]<typename T>(const T*) { return volumeOf<T>(type, geometry, fill); });
}

// 20 x 16 x 10 voxels of 1 mm at the origin, axes along the world's.
ImageGeometry plainGeometry(const ImageGeometry::Dims& dims = {20, 16, 10}) {
    return ImageGeometry(Vec3{0, 0, 0}, Mat3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}),
                         Vec3{1, 1, 1}, dims);
}

// Grey from black at 0 to white at 2000, opacity as given.
vtkSmartPointer<vtkVolumeProperty> greyProperty(
    std::initializer_list<std::pair<double, double>> opacity, bool shade = false) {
    auto property = vtkSmartPointer<vtkVolumeProperty>::New();
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    colour->AddRGBPoint(0.0, 0.0, 0.0, 0.0);
    colour->AddRGBPoint(2000.0, 1.0, 1.0, 1.0);
    auto scalar = vtkSmartPointer<vtkPiecewiseFunction>::New();
    for (const auto& [x, a] : opacity) scalar->AddPoint(x, a);
    property->SetColor(colour);
    property->SetScalarOpacity(scalar);
    property->SetInterpolationTypeToLinear();
    property->SetShade(shade ? 1 : 0);
    property->SetAmbient(0.2);
    property->SetDiffuse(0.7);
    property->SetSpecular(0.0);
    return property;
}

// A camera looking at centre from +z (down the volume's slices), x to the right, y up.
vtkSmartPointer<vtkCamera> cameraDownZ(const Vec3& centre, bool parallel = true) {
    auto camera = vtkSmartPointer<vtkCamera>::New();
    camera->SetFocalPoint(centre.x, centre.y, centre.z);
    camera->SetPosition(centre.x, centre.y, centre.z + 60.0);
    camera->SetViewUp(0.0, 1.0, 0.0);
    camera->SetParallelProjection(parallel ? 1 : 0);
    camera->SetParallelScale(12.0);
    camera->SetViewAngle(30.0);
    return camera;
}

VolumeFrameRequest requestFor(const ImagePtr& image, vtkSmartPointer<vtkVolumeProperty> property,
                              int blendMode, vtkSmartPointer<vtkCamera> camera) {
    VolumeFrameRequest request;
    request.size = {kSize, kSize};
    request.image = image;
    request.volumeVisible = true;
    request.blendMode = blendMode;
    request.camera = std::move(camera);
    request.property = std::move(property);
    request.placement = placementMatrix(image->geometry());
    request.background = kBottom;
    request.background2 = kTop;
    return request;
}

Vec3 centreOf(const Image& image) {
    const auto& dims = image.dims();
    return image.geometry().indexToWorld(
        Vec3{(dims[0] - 1) / 2.0, (dims[1] - 1) / 2.0, (dims[2] - 1) / 2.0});
}

int greyAtCentre(const QImage& picture) {
    return qGreen(picture.pixel(picture.width() / 2, picture.height() / 2));
}

// The rays along z through a ramp: value 100 k + 10 i, so each pixel of the middle column sees
// 10 i plus 0 ... 900 along its ray.
struct AlongAxisCase {
    const char* name;
    PixelType type;
    int blendMode;
    double expected;  // the value the middle ray shows, grey 2000 = white
};

class CasterAlongAnAxis : public testing::TestWithParam<AlongAxisCase> {};

TEST_P(CasterAlongAnAxis, ShowsTheValueTheBlendTakes) {
    const AlongAxisCase& c = GetParam();
    const ImagePtr image =
        volume(c.type, plainGeometry(), [](int i, int, int k) { return 100.0 * k + 10.0 * i; });
    VolumeRayCaster caster;
    const QImage picture =
        caster.render(requestFor(image, greyProperty({{0.0, 1.0}, {2000.0, 1.0}}), c.blendMode,
                                 cameraDownZ(centreOf(*image))));
    ASSERT_EQ(picture.size(), QSize(kSize, kSize));
    EXPECT_NEAR(greyAtCentre(picture), 255.0 * c.expected / 2000.0, 2.0) << c.name;
}

// The middle ray runs at i = 9.5 (+ a quarter pixel): 95 beside the slices' 0 ... 900.
INSTANTIATE_TEST_SUITE_P(Blends, CasterAlongAnAxis,
                         testing::Values(AlongAxisCase{"max_int16", PixelType::Int16, 1, 995.0},
                                         AlongAxisCase{"min_int16", PixelType::Int16, 2, 95.0},
                                         AlongAxisCase{"mean_int16", PixelType::Int16, 3, 545.0},
                                         AlongAxisCase{"max_uint16", PixelType::UInt16, 1, 995.0},
                                         AlongAxisCase{"max_int32", PixelType::Int32, 1, 995.0},
                                         AlongAxisCase{"min_float32", PixelType::Float32, 2, 95.0},
                                         AlongAxisCase{"mean_uint16", PixelType::UInt16, 3, 545.0}),
                         [](const testing::TestParamInfo<AlongAxisCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VolumeRayCaster, EightBitVoxelsTakeTheirOwnTable) {
    const ImagePtr image =
        volume(PixelType::UInt8, plainGeometry(), [](int, int, int k) { return 20.0 * k; });
    VolumeRayCaster caster;
    auto property = greyProperty({{0.0, 1.0}, {255.0, 1.0}});
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    colour->AddRGBPoint(0.0, 0.0, 0.0, 0.0);
    colour->AddRGBPoint(255.0, 1.0, 1.0, 1.0);
    property->SetColor(colour);
    const QImage picture =
        caster.render(requestFor(image, property, 1, cameraDownZ(centreOf(*image))));
    EXPECT_NEAR(greyAtCentre(picture), 180.0, 2.0);
}

// Value 1000 inside the box [lo, hi) of voxels, 0 elsewhere; opaque above 500.
Fill block(std::array<int, 3> lo, std::array<int, 3> hi) {
    return [lo, hi](int i, int j, int k) {
        const bool inside =
            i >= lo[0] && i < hi[0] && j >= lo[1] && j < hi[1] && k >= lo[2] && k < hi[2];
        return inside ? 1000.0 : 0.0;
    };
}

const std::initializer_list<std::pair<double, double>> kOpaqueAbove500 = {
    {0.0, 0.0}, {499.0, 0.0}, {501.0, 1.0}, {2000.0, 1.0}};

// Opaque above 500 and mid grey from 400 on, so that the samples across a block's face, half
// way between 0 and 1000, are of the block's colour too.
vtkSmartPointer<vtkVolumeProperty> blockProperty(bool shade = false) {
    auto property = greyProperty(kOpaqueAbove500, shade);
    auto colour = vtkSmartPointer<vtkColorTransferFunction>::New();
    colour->AddRGBPoint(0.0, 0.0, 0.0, 0.0);
    colour->AddRGBPoint(400.0, 0.5, 0.5, 0.5);
    colour->AddRGBPoint(2000.0, 0.5, 0.5, 0.5);
    property->SetColor(colour);
    return property;
}

TEST(VolumeRayCaster, AnOpaqueBlockShowsItsColourAndMissedRaysTheBackground) {
    const ImagePtr image = volume(PixelType::Int16, plainGeometry(), block({5, 4, 2}, {15, 12, 8}));
    VolumeRayCaster caster;
    const QImage picture =
        caster.render(requestFor(image, blockProperty(), 0, cameraDownZ(centreOf(*image))));
    // Mid grey in the middle, VTK's gradient background at the picture's edges: the bottom
    // colour in the bottom row, the top colour in the top row.
    EXPECT_NEAR(greyAtCentre(picture), 128.0, 2.0);
    EXPECT_NEAR(qBlue(picture.pixel(0, kSize - 1)), 255.0 * kBottom[2], 2.0);
    EXPECT_NEAR(qGreen(picture.pixel(0, 0)), 255.0 * kTop[1], 2.0);
    EXPECT_NEAR(qBlue(picture.pixel(0, 0)), 255.0 * kTop[2], 2.0);
}

TEST(VolumeRayCaster, AHiddenVolumeLeavesTheBackgroundAlone) {
    const ImagePtr image =
        volume(PixelType::Int16, plainGeometry(), block({0, 0, 0}, {20, 16, 10}));
    VolumeRayCaster caster;
    VolumeFrameRequest request =
        requestFor(image, greyProperty(kOpaqueAbove500), 0, cameraDownZ(centreOf(*image)));
    request.volumeVisible = false;
    const QImage picture = caster.render(request);
    EXPECT_NEAR(qGreen(picture.pixel(kSize / 2, 0)), 255.0 * kTop[1], 2.0);
    EXPECT_NEAR(qBlue(picture.pixel(kSize / 2, kSize - 1)), 255.0 * kBottom[2], 2.0);
}

TEST(VolumeRayCaster, AFaceTurnedToTheLightIsBrighterThanAGrazingOne) {
    // A wide, thin slab: seen along its normal, then from 75 degrees off it.
    const ImagePtr image =
        volume(PixelType::Int16, plainGeometry({40, 40, 12}), block({4, 4, 4}, {36, 36, 8}));
    VolumeRayCaster caster;
    auto facing = cameraDownZ(centreOf(*image));
    auto grazing = cameraDownZ(centreOf(*image));
    grazing->Elevation(75.0);
    grazing->OrthogonalizeViewUp();
    const int lit = greyAtCentre(caster.render(requestFor(image, blockProperty(true), 0, facing)));
    const int dim = greyAtCentre(caster.render(requestFor(image, blockProperty(true), 0, grazing)));
    // Ambient 0.2 + diffuse 0.7 cos: 0.9 of mid grey facing, 0.38 at 75 degrees.
    EXPECT_NEAR(lit, 0.9 * 128.0, 4.0);
    EXPECT_LT(dim, lit - 40);
    EXPECT_GT(dim, 0.2 * 128.0);
}

TEST(VolumeRayCaster, GradientOpacityEmptiesAFlatInterior) {
    // All 1000; in the second volume one voxel far from the middle ray differs, so that the
    // ray's blocks are no longer of one value and it is sampled step by step.
    const Fill flat = [](int, int, int) { return 1000.0; };
    const Fill nearlyFlat = [](int i, int j, int k) {
        return i == 15 && j == 0 && k == 0 ? 900.0 : 1000.0;
    };
    for (const Fill& fill : {flat, nearlyFlat}) {
        const ImagePtr image = volume(PixelType::Int16, plainGeometry(), fill);
        auto property = greyProperty(kOpaqueAbove500);
        VolumeRayCaster caster;
        VolumeFrameRequest request = requestFor(image, property, 0, cameraDownZ(centreOf(*image)));
        EXPECT_NEAR(greyAtCentre(caster.render(request)), 128.0, 2.0);
        auto edges = vtkSmartPointer<vtkPiecewiseFunction>::New();
        edges->AddPoint(0.0, 0.0);
        edges->AddPoint(50.0, 1.0);
        property->SetGradientOpacity(edges);
        const QRgb emptied = caster.render(request).pixel(kSize / 2, kSize / 2);
        request.volumeVisible = false;
        EXPECT_EQ(emptied, caster.render(request).pixel(kSize / 2, kSize / 2));
    }
}

// The column of the picture's middle row where the block's picture starts.
int firstForegroundColumn(const QImage& picture) {
    const QRgb background = picture.pixel(0, picture.height() / 2);
    for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, picture.height() / 2) != background) return x;
    }
    return -1;
}

TEST(VolumeRayCaster, ThePlacementMovesAndTurnsThePicture) {
    // A block in the low-x half of the volume.
    const Fill lowX = block({2, 4, 2}, {8, 12, 8});
    const ImagePtr plain = volume(PixelType::Int16, plainGeometry(), lowX);
    // The same voxels 6 mm further along x, and mirrored in x about the volume's middle.
    const ImagePtr moved =
        volume(PixelType::Int16,
               ImageGeometry(Vec3{6, 0, 0}, Mat3(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}),
                             Vec3{1, 1, 1}, {20, 16, 10}),
               lowX);
    const ImagePtr mirrored =
        volume(PixelType::Int16,
               ImageGeometry(Vec3{19, 0, 0}, Mat3(Vec3{-1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}),
                             Vec3{1, 1, 1}, {20, 16, 10}),
               lowX);
    VolumeRayCaster caster;
    const auto picture = [&](const ImagePtr& image) {
        return caster.render(
            requestFor(image, greyProperty(kOpaqueAbove500), 1, cameraDownZ(centreOf(*plain))));
    };
    // The first column right of a world x, the picture's middle at x = 9.5 mm; a face shows
    // half way between its voxel and the next, where the value crosses 500.
    const auto columnOf = [](double x) { return (x - 9.5) * kSize / 24.0 + kSize / 2 - 0.5; };
    EXPECT_NEAR(firstForegroundColumn(picture(plain)), columnOf(1.5), 1.0);
    EXPECT_NEAR(firstForegroundColumn(picture(moved)), columnOf(7.5), 1.0);
    // Mirrored, the block's voxels lie at x 12 ... 17 mm.
    EXPECT_NEAR(firstForegroundColumn(picture(mirrored)), columnOf(11.5), 1.0);
}

TEST(VolumeRayCaster, PerspectiveShowsTheInsideOfATubeThatParallelSeesEndOn) {
    // A square tube along z, walls one voxel thick, seen down its axis.
    const ImagePtr tube =
        volume(PixelType::Int16, plainGeometry({21, 21, 40}), [](int i, int j, int) {
            return (i == 4 || i == 16 || j == 4 || j == 16) && i >= 4 && i <= 16 && j >= 4 &&
                           j <= 16
                       ? 1000.0
                       : 0.0;
        });
    VolumeRayCaster caster;
    const auto foreground = [&](bool parallel) {
        auto camera = cameraDownZ(centreOf(*tube), parallel);
        const QImage picture =
            caster.render(requestFor(tube, greyProperty(kOpaqueAbove500), 1, camera));
        int count = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) count += qGreen(picture.pixel(x, y)) > 100 ? 1 : 0;
        }
        return count;
    };
    // End on, the walls are thin lines; in perspective the near end opens wider than the far
    // one and the walls between show.
    EXPECT_GT(foreground(false), 2 * foreground(true));
}

TEST(VolumeRayCaster, WhileTurningItDrawsTheRequestedSize) {
    const ImagePtr image = volume(PixelType::Int16, plainGeometry(), block({5, 4, 2}, {15, 12, 8}));
    VolumeRayCaster caster;
    VolumeFrameRequest request =
        requestFor(image, greyProperty(kOpaqueAbove500), 0, cameraDownZ(centreOf(*image)));
    request.desiredUpdateRate = 15.0;
    const QImage turning = caster.render(request);
    ASSERT_EQ(turning.size(), QSize(kSize, kSize));
    EXPECT_NEAR(greyAtCentre(turning), 128.0, 3.0);
}

}  // namespace
}  // namespace velk::img
