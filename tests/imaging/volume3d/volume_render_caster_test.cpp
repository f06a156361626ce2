/*
 * Measures how far the ray caster's picture of a phantom head lies from VTK's, blend mode by blend
 * mode. A scene is built from a data node, its camera is turned and fitted, and one snapshot of it
 * becomes the request that both sides draw. The VTK side needs an offscreen surface and a mapper
 * picked by the case, while the caster takes the request alone. The two pictures are saved side by
 * side before their mean difference is held against the case's bound.
 */
#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/volume3d/VolumeFrameRenderer.h"
#include "imaging/volume3d/VolumeFrameRequest.h"
#include "imaging/volume3d/VolumeRayCaster.h"
#include "imaging/volume3d/VolumeRenderScene.h"
#include "phantom_head_image.h"
#include "volume_scene_fixture.h"

#include <gtest/gtest.h>
#include <vtkCamera.h>
#include <vtkFixedPointVolumeRayCastMapper.h>
#include <vtkOpenGLGPUVolumeRayCastMapper.h>

#include <QOffscreenSurface>
#include <QPainter>

#include <filesystem>
#include <string>

namespace velk::img {
namespace {

constexpr int kSize = 256;

// Our picture and VTK's side by side, ours on the left.
void saveSideBySide(const QImage& ours, const QImage& vtk, const std::string& name) {
    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/render";
    std::filesystem::create_directories(dir);
    // The new picture's pixels start out undefined; the two drawings cover it fully because the
    // caller has already asserted equal sizes.
    QImage both(ours.width() + vtk.width(), ours.height(), QImage::Format_RGB32);
    QPainter painter(&both);
    painter.drawImage(0, 0, ours);
    painter.drawImage(ours.width(), 0, vtk);
    painter.end();
    const std::string path = (dir / ("caster_vs_vtk_" + name + ".png")).string();
    EXPECT_TRUE(both.save(QString::fromStdString(path), "PNG")) << path;
}

// The mean absolute difference per channel, 0-255.
double meanDifference(const QImage& a, const QImage& b) {
    // Both go to one format without alpha, so that colour alone is compared.
    const QImage p = a.convertToFormat(QImage::Format_RGB32);
    const QImage q = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < p.height(); ++y) {
        for (int x = 0; x < p.width(); ++x) {
            const QRgb u = p.pixel(x, y);
            const QRgb v = q.pixel(x, y);
            sum += std::abs(qRed(u) - qRed(v)) + std::abs(qGreen(u) - qGreen(v)) +
                   std::abs(qBlue(u) - qBlue(v));
        }
    }
    // Three channels per pixel: a picture that is off by 6 in red everywhere, and equal in green
    // and blue, scores 2.0.
    return sum / (3.0 * p.width() * p.height());
}

enum class Reference { CpuRayCast, GpuRayCast };

struct Case {
    const char* name;
    TransferFunctionMode preset;
    int blendMode;
    Reference reference;
    double bound;  // mean absolute difference per channel
    bool parallel = false;
};

class CasterAgainstVtk : public testing::TestWithParam<Case> {};

// The same request drawn by our caster and by VTK: its CPU ray cast sampling every half voxel,
// as the benchmark's reference does; for the average, which that cannot draw, and gradient
// opacity its GPU ray cast, which drew both on software GL before the caster did.
TEST_P(CasterAgainstVtk, DrawsWhatVtkDraws) {
    const Case& c = GetParam();
    const ImagePtr image = test::CoarsePhantomHead();
    DataNodePtr node = test::volumeNode(image);
    node->setProperty("volumerendering.blendmode", c.blendMode);
    node->setProperty(kTransferFunctionKey,
                      std::make_shared<const TransferFunction>(transferFunctionPreset(
                          static_cast<int>(c.preset), image->scalarRange())));
    VolumeRenderScene scene;
    scene.setDataNode(node);
    vtkCamera* camera = scene.renderer()->GetActiveCamera();
    // Puts the focal point in the volume's middle, which the turns below then go round.
    scene.renderer()->ResetCamera();
    camera->Azimuth(25.0);
    camera->Elevation(15.0);
    camera->OrthogonalizeViewUp();
    camera->SetParallelProjection(c.parallel ? 1 : 0);
    // Fitted again for the final direction and projection. The snapshot copies the camera's state
    // into the request, so it has to come after this.
    scene.renderer()->ResetCamera();
    scene.renderer()->ResetCameraClippingRange();
    const VolumeFrameRequest request = snapshotOf(scene, {kSize, kSize}, 0.0001);

    vtkSmartPointer<vtkVolumeMapper> mapper;
    const Vec3& spacing = image->geometry().spacing();
    // Half of the mean spacing: the sum over three axes, divided by 3 and then by 2. Voxels of 1 x
    // 1 x 2 mm give 4 / 6 = 0.67 mm.
    const double halfVoxel = (spacing.x + spacing.y + spacing.z) / 6.0;
    if (c.reference == Reference::CpuRayCast) {
        auto cpu = vtkSmartPointer<vtkFixedPointVolumeRayCastMapper>::New();
        cpu->LockSampleDistanceToInputSpacingOn();
        cpu->SetSampleDistance(halfVoxel);
        mapper = cpu;
    } else {
        auto gpu = vtkSmartPointer<vtkOpenGLGPUVolumeRayCastMapper>::New();
        // With automatic adjustment on, the mapper could pick a step of its own instead of the
        // half voxel set next.
        gpu->SetAutoAdjustSampleDistances(false);
        gpu->SetSampleDistance(halfVoxel);
        mapper = gpu;
    }
    QOffscreenSurface surface;
    surface.setFormat(VolumeFrameRenderer::surfaceFormat());
    surface.create();
    QImage vtkPicture;
    {
        // The block ends the VTK renderer's life before the surface it draws on goes, and before
        // the caster starts.
        VolumeFrameRenderer vtk(surface, mapper);
        ASSERT_TRUE(vtk.initialize());
        vtkPicture = vtk.render(request);
    }
    VolumeRayCaster caster;
    const QImage ours = caster.render(request);
    ASSERT_EQ(ours.size(), vtkPicture.size());
    // Saved ahead of the check on the bound, so that a failing case leaves its pictures to look
    // at.
    saveSideBySide(ours, vtkPicture, c.name);
    const double difference = meanDifference(ours, vtkPicture);
    RecordProperty("mean_difference", std::to_string(difference));
    std::printf("%s: mean difference %.2f per channel\n", c.name, difference);
    EXPECT_LT(difference, c.bound) << c.name;
}

// Each case has its own bound, from 3.0 for the maximum and minimum to 5.0 for the shaded
// composite. Blend modes 0 to 3 are composite, maximum, minimum and average.
INSTANTIATE_TEST_SUITE_P(
    Phantom, CasterAgainstVtk,
    testing::Values(
        Case{"composite_shaded", TransferFunctionMode::CtDefault, 0, Reference::CpuRayCast, 5.0},
        Case{"mip", TransferFunctionMode::CtDefault, 1, Reference::CpuRayCast, 3.0},
        Case{"mip_parallel", TransferFunctionMode::CtDefault, 1, Reference::CpuRayCast, 3.0, true},
        Case{"minip", TransferFunctionMode::CtBone, 2, Reference::CpuRayCast, 3.0},
        Case{"bone_edge", TransferFunctionMode::CtBoneGradient, 0, Reference::GpuRayCast, 4.5},
        Case{"average", TransferFunctionMode::CtDefault, 3, Reference::GpuRayCast, 4.0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velk::img
