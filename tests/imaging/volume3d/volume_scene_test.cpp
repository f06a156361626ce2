/*
 * Drives a VolumeRenderScene through DataNode properties and reads the outcome back from its VTK
 * mapper, volume and volume property; no test here draws a frame. A test builds a node around the
 * fixture's ramp volume and hands it to setDataNode(). Some set properties before that call to
 * cover what attaching reads, others change them afterwards to cover what the scene picks up by
 * itself. Where redraws matter, a counting callback is installed before attaching, and a baseline
 * is taken just before the change under test.
 */
#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/volume3d/VolumeRenderScene.h"
#include "volume_scene_fixture.h"

#include <gtest/gtest.h>
#include <vtkColorTransferFunction.h>
#include <vtkDataArray.h>
#include <vtkMatrix4x4.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPointData.h>

#include <utility>
#include <vector>

namespace velk::img {
namespace {

TEST(VolumeRenderSceneTest, SharesTheImageBufferAndPlacesItWithTheVolumeMatrix) {
    const ImagePtr image = test::rampVolume();
    VolumeRenderScene scene;
    scene.setDataNode(test::volumeNode(image));

    auto* data = vtkImageData::SafeDownCast(scene.mapper()->GetInput());
    // A null input or one of another type casts to null, so this stops the test before the pointer
    // is used.
    ASSERT_NE(data, nullptr);
    // Equal addresses, not just equal values, show that the voxels were not copied.
    EXPECT_EQ(data->GetPointData()->GetScalars()->GetVoidPointer(0),
              static_cast<const void*>(image->data()));
    int dims[3];
    data->GetDimensions(dims);
    EXPECT_EQ(dims[0], 20);
    EXPECT_EQ(dims[2], 10);
    // The ramp makes the axis order visible: voxel (3, 2, 1) holds 100 * 3 + 10 * 2 + 1 = 321, and
    // swapped axes would read another number.
    EXPECT_EQ(data->GetScalarComponentAsDouble(3, 2, 1, 0), 321.0);

    // Scaled index through the volume's matrix lands where the image puts that voxel.
    const Vec3 spacing = image->geometry().spacing();
    const Vec3 index{3, 2, 1};
    // Index (3, 2, 1) with spacing (0.5, 0.8, 1.2) gives (1.5, 1.6, 1.2). The fourth component is
    // 1 so that the matrix's translation takes part.
    double p[4] = {index.x * spacing.x, index.y * spacing.y, index.z * spacing.z, 1.0};
    double world[4];
    scene.volume()->GetMatrix()->MultiplyPoint(p, world);
    const Vec3 expected = image->geometry().indexToWorld(index);
    EXPECT_NEAR(world[0], expected.x, 1e-9);
    EXPECT_NEAR(world[1], expected.y, 1e-9);
    EXPECT_NEAR(world[2], expected.z, 1e-9);
}

TEST(VolumeRenderSceneTest, BlendModeFollowsTheNodeAndUnknownValuesComposite) {
    // The order matters: 4 comes right after 3, so the mode has to move from average back to
    // composite and cannot pass by being left alone.
    const std::vector<std::pair<int, int>> cases = {{0, vtkVolumeMapper::COMPOSITE_BLEND},
                                                    {1, vtkVolumeMapper::MAXIMUM_INTENSITY_BLEND},
                                                    {2, vtkVolumeMapper::MINIMUM_INTENSITY_BLEND},
                                                    {3, vtkVolumeMapper::AVERAGE_INTENSITY_BLEND},
                                                    {4, vtkVolumeMapper::COMPOSITE_BLEND},
                                                    {-1, vtkVolumeMapper::COMPOSITE_BLEND}};
    const DataNodePtr node = test::volumeNode(test::rampVolume());
    VolumeRenderScene scene;
    scene.setDataNode(node);
    for (const auto& [property, blend] : cases) {
        // The node is already attached, so the scene must follow the change without another
        // setDataNode().
        node->setProperty("volumerendering.blendmode", property);
        EXPECT_EQ(scene.mapper()->GetBlendMode(), blend) << property;
    }
}

TEST(VolumeRenderSceneTest, ShadingComesFromTheNode) {
    const DataNodePtr node = test::volumeNode(test::rampVolume());
    // Ambient and power differ from the fixture's 0.25 and 18, while diffuse and specular keep its
    // 0.65 and 0.25. That leaves four distinct values, so a mix-up between two of them shows.
    node->setProperty("volumerendering.ambient", 0.4f);
    node->setProperty("volumerendering.specular.power", 30.0f);
    VolumeRenderScene scene;
    scene.setDataNode(node);
    vtkVolumeProperty* property = scene.volumeProperty();
    // No node property asks for shading; the scene has to switch it on, as VTK leaves it off by
    // default.
    EXPECT_TRUE(property->GetShade());
    EXPECT_FLOAT_EQ(property->GetAmbient(), 0.4f);
    EXPECT_FLOAT_EQ(property->GetDiffuse(), 0.65f);
    EXPECT_FLOAT_EQ(property->GetSpecular(), 0.25f);
    EXPECT_FLOAT_EQ(property->GetSpecularPower(), 30.0f);
}

TEST(VolumeRenderSceneTest, TransferFunctionOfTheNodeBecomesTheVolumeFunctions) {
    const DataNodePtr node = test::volumeNode(test::rampVolume());
    VolumeRenderScene scene;
    int changes = 0;
    scene.setChangedCallback([&changes] { ++changes; });
    scene.setDataNode(node);

    // Without a function of its own the node shows the generic ramp over its range.
    vtkPiecewiseFunction* opacity = scene.volumeProperty()->GetScalarOpacity();
    // The ramp's voxels run from 0 at (0, 0, 0) to 100 * 19 + 10 * 15 + 9 = 2059 at (19, 15, 9).
    const auto range = node->image()->scalarRange();
    EXPECT_NEAR(opacity->GetRange()[0], range.first, 1e-9);
    EXPECT_NEAR(opacity->GetRange()[1], range.second, 1e-9);

    const auto bone = std::make_shared<const TransferFunction>(
        transferFunctionPreset(static_cast<int>(TransferFunctionMode::CtBoneGradient), {}));
    const int before = changes;
    node->setProperty("TransferFunction", bone);
    // At least one notification is required; how many one new function causes is left open.
    EXPECT_GT(changes, before);
    // Fetched again because the scene may have installed a new function object instead of
    // refilling the old one.
    opacity = scene.volumeProperty()->GetScalarOpacity();
    // The point count catches points of the generic ramp left among the new ones, which sampling
    // at the preset's own positions could miss.
    EXPECT_EQ(opacity->GetSize(), static_cast<int>(bone->scalarOpacityPoints().size()));
    for (const auto& point : bone->scalarOpacityPoints()) {
        EXPECT_NEAR(opacity->GetValue(point.x), point.opacity, 1e-6) << point.x;
    }
    vtkPiecewiseFunction* gradient = scene.volumeProperty()->GetGradientOpacity();
    for (const auto& point : bone->gradientOpacityPoints()) {
        EXPECT_NEAR(gradient->GetValue(point.x), point.opacity, 1e-6) << point.x;
    }
    // Needs a preset with at least two colour points. Sampling exactly at a point avoids depending
    // on how colours are interpolated between points.
    const auto& colourPoint = bone->colourPoints()[1];
    double rgb[3];
    scene.volumeProperty()->GetRGBTransferFunction()->GetColor(colourPoint.x, rgb);
    EXPECT_NEAR(rgb[0], colourPoint.r, 1e-6);
    EXPECT_NEAR(rgb[1], colourPoint.g, 1e-6);
    EXPECT_NEAR(rgb[2], colourPoint.b, 1e-6);
}

TEST(VolumeRenderSceneTest, OnlyChangesTheSceneReadsRedrawIt) {
    const DataNodePtr node = test::volumeNode(test::rampVolume());
    VolumeRenderScene scene;
    int changes = 0;
    scene.setChangedCallback([&changes] { ++changes; });
    scene.setDataNode(node);
    // Taken after attaching, so that notifications from setDataNode() itself do not count.
    const int before = changes;
    node->setProperty("levelwindow", LevelWindow(10, 20));
    node->setProperty("LookupTable", LookupTable(LookupTableType::InverseGrayscale));
    node->setProperty("reslice.thickslices", 1);
    node->setProperty("layer", 3);
    EXPECT_EQ(changes, before);
    node->setProperty("volumerendering.ambient", 0.5f);
    EXPECT_EQ(changes, before + 1);
    // The new image holds the same voxel values but is another object, and that alone must cause
    // one redraw.
    node->setImage(test::rampVolume());
    EXPECT_EQ(changes, before + 2);
}

TEST(VolumeRenderSceneTest, ShowsTheVolumeOnlyWhenSwitchedOnAndVolumetric) {
    struct Case {
        int depth;
        bool switchedOn;
        bool visible;
    };
    for (const Case c : {Case{10, true, true}, Case{10, false, false}, Case{1, true, false}}) {
        // A fresh node and scene for each case keep the visibility of one from carrying over into
        // the next.
        const DataNodePtr node = test::volumeNode(test::rampVolume(c.depth));
        node->setProperty("volumerendering", c.switchedOn);
        VolumeRenderScene scene;
        scene.setDataNode(node);
        EXPECT_EQ(scene.volume()->GetVisibility() != 0, c.visible) << c.depth << c.switchedOn;
    }
    VolumeRenderScene scene;
    scene.setDataNode(nullptr);
    // VTK props start out visible, so the scene has to hide the volume itself when it has no node.
    EXPECT_FALSE(scene.volume()->GetVisibility());
}

TEST(VolumeRenderSceneTest, ForgetsANodeItNoLongerFollows) {
    const DataNodePtr node = test::volumeNode(test::rampVolume());
    VolumeRenderScene scene;
    scene.setDataNode(node);
    scene.setDataNode(nullptr);
    // With no input, the mapper no longer refers to the image of the node that was dropped.
    EXPECT_EQ(scene.mapper()->GetInput(), nullptr);
    // The node is still alive here. A scene still listening to it would switch to maximum
    // intensity.
    node->setProperty("volumerendering.blendmode", 1);
    EXPECT_EQ(scene.mapper()->GetBlendMode(), vtkVolumeMapper::COMPOSITE_BLEND);
}

}  // namespace
}  // namespace velk::img
