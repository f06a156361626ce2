/*
 * Writes phantom studies to a temporary directory, reads them back through the DICOM reader and
 * checks what the slice views and the 3D view draw of them. One data node carries the image and
 * its display properties to the views of a layout, so a property set on it reaches them together.
 * Slice pictures have to be refreshed after a change of plane or slab before their pixels are
 * read; the 3D picture comes from a drawing thread and has to be waited for. Pictures are also
 * saved as PNG files for looking at.
 */
#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/dicom/DicomSeriesReader.h"
#include "imaging/views/SliceRenderer.h"
#include "imaging/views/SliceViewWidget.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/CbctAnatomy.h"
#include "tools/phantom/CbctStudyWriter.h"
#include "tools/phantom/RadiographWriter.h"
#include "volume_pictures.h"

#include <gtest/gtest.h>
#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace velk::img {
namespace {

constexpr int kViewSize = 384;

std::filesystem::path artefactDir() {
    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/render";
    // Does nothing if the directory is there already, so it can run ahead of every save.
    std::filesystem::create_directories(dir);
    return dir;
}

void save(const QImage& picture, const std::string& name) {
    const std::filesystem::path path = artefactDir() / (name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG")) << path;
}

// Expects the files to form a single series. The analysis has to run first, as it settles how many
// outputs there are; the images are loaded after that. The callers assert that the result is not
// null.
ImagePtr readSeries(const std::vector<std::filesystem::path>& paths) {
    std::vector<std::string> files;
    for (const auto& path : paths) files.push_back(path.string());
    DicomSeriesReader reader(files);
    reader.analyzeInputFiles();
    EXPECT_EQ(reader.numberOfOutputs(), 1u);
    reader.loadImages();
    return reader.output(0).image;
}

Vec3 toVec(const std::array<double, 3>& p) {
    return {p[0], p[1], p[2]};
}

Vec3 landmark(const std::string& name) {
    for (const auto& mark : phantom::CbctLandmarks()) {
        if (mark.name == name) return toVec(mark.point);
    }
    // A misspelt name fails the test here, and the default point returned lets it run on to its
    // end.
    ADD_FAILURE() << name;
    return {};
}

// Grey value of the picture at a world point on the view's current plane.
int greyAt(const SliceRenderer& view, const Vec3& world) {
    const Vec2 display = view.worldToDisplay(world);
    const QImage& picture = view.picture();
    const int x = static_cast<int>(std::floor(display.x));
    // Display y counts up from the bottom edge and picture rows count down from the top. In a
    // picture 384 high, display y 0.5 falls in row 383.
    const int y = picture.height() - 1 - static_cast<int>(std::floor(display.y));
    EXPECT_TRUE(picture.rect().contains(x, y)) << x << "," << y;
    return qRed(picture.pixel(x, y));
}

// Mean red over the pixels that hold a sample, and how many of them there are.
double meanGrey(const QImage& picture) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb rgb = picture.pixel(x, y);
            // Alpha 0 marks pixels outside the image; counting them would pull the mean towards
            // black by however much margin the view has.
            if (qAlpha(rgb) == 0) continue;
            sum += qRed(rgb);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// The share of points of the picture, away from tissue borders, whose grey is the phantom's
// Hounsfield value there through the level window [-1000, 2000].
double phantomAgreement(const SliceRenderer& view) {
    const auto tissueAt = [](const Vec3& p) { return phantom::TissueAt({p.x, p.y, p.z}); };
    const QImage& picture = view.picture();
    int checked = 0;
    int agreeing = 0;
    // One point in every 16 pixels each way, starting at 8: a picture of 384 x 384 offers 24 x 24
    // = 576 candidates.
    for (int y = 8; y < picture.height(); y += 16) {
        for (int x = 8; x < picture.width(); x += 16) {
            if (qAlpha(picture.pixel(x, y)) == 0) continue;
            // The pixel's centre, with y turned over as in greyAt. Row 8 of 384 gives display y
            // 375.5, which greyAt would map back to row 8.
            const Vec3 world = view.displayToWorld({x + 0.5, picture.height() - y - 0.5});
            const phantom::Tissue tissue = tissueAt(world);
            bool border = false;
            // Looks 0.7 mm to both sides along each world axis. Where one of these six points is
            // another tissue, interpolation may mix the two values, so no single grey can be
            // expected there.
            for (int axis = 0; axis < 3 && !border; ++axis) {
                for (const double d : {-0.7, 0.7}) {
                    Vec3 near = world;
                    near[axis] += d;
                    border = border || tissueAt(near) != tissue;
                }
            }
            if (border) continue;
            // The window as a formula: -1000 gives grey 0, 0 gives 85, and 2000 or more gives 255.
            // The node's level window has to match it.
            const double expected =
                std::clamp((phantom::Hounsfield(tissue) + 1000.0) / 3000.0, 0.0, 1.0) * 255.0;
            ++checked;
            // The tolerance of 8 grey levels is about 94 Hounsfield units in this window.
            agreeing += std::abs(qRed(picture.pixel(x, y)) - expected) <= 8.0;
        }
    }
    // Keeps a high share from being reached on a mere handful of points, for instance when the
    // view is nearly empty.
    EXPECT_GT(checked, 100);
    return checked > 0 ? static_cast<double>(agreeing) / checked : 0.0;
}

// The 3D view's picture once its drawing thread has caught up with the scene.
QImage drawn(VolumeView3D& view) {
    // Without the wait, the picture could still be one from before the last change to the node or
    // the camera.
    EXPECT_TRUE(view.waitUntilDrawn());
    return view.picture();
}

// The node as the 3D panel leaves it for a shown image.
DataNodePtr panelNode(ImagePtr image, int preset) {
    auto node = std::make_shared<DataNode>("image");
    node->setImage(image);
    // A single slice is not volumetric, and the property then tells the 3D view to draw no volume.
    const bool volumetric = image->dims()[2] > 1;
    node->setProperty("volumerendering", volumetric);
    node->setProperty("volumerendering.blendmode", 0);
    node->setProperty("volumerendering.ambient", 0.25f);
    node->setProperty("volumerendering.diffuse", 0.65f);
    node->setProperty("volumerendering.specular", 0.25f);
    node->setProperty("volumerendering.specular.power", 18.0f);
    node->setProperty("TransferFunction",
                      std::make_shared<const TransferFunction>(
                          transferFunctionPreset(preset, image->scalarRange())));
    return node;
}

// In the order of the directions in FourViewLayout; the names also go into the saved files' names.
const char* const kViewNames[3] = {"axial", "coronal", "sagittal"};

// Three MPR views and the 3D view in a 2 x 2 grid, as the workstation lays them out.
class FourViewLayout {
public:
    // The navigator gets its geometry and direction before update(), and the renderer gets the
    // node after that. The widgets are made without a parent; adding them to the grid hands them
    // to the window, which deletes them.
    explicit FourViewLayout(const DataNodePtr& node) {
        auto* grid = new QGridLayout(&window_);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        const ViewDirection directions[3] = {ViewDirection::Axial, ViewDirection::Coronal,
                                             ViewDirection::Sagittal};
        for (int i = 0; i < 3; ++i) {
            views_[i] = new SliceViewWidget(kViewNames[i]);
            views_[i]->setFixedSize(kViewSize, kViewSize);
            SliceNavigator& navigator = views_[i]->sliceNavigationController();
            navigator.setInputGeometry(node->image()->geometry());
            navigator.setViewDirection(directions[i]);
            navigator.update();
            views_[i]->renderWindow()->renderer().setImageNode(node);
            // Axial goes to row 0, column 0, coronal to row 0, column 1, and sagittal to row 1,
            // column 0, which leaves row 1, column 1 for the 3D view.
            grid->addWidget(views_[i], i / 2, i % 2);
        }
        volume_ = new VolumeView3D;
        volume_->setFixedSize(kViewSize, kViewSize);
        volume_->setDataNode(node);
        grid->addWidget(volume_, 1, 1);
        window_.show();
        QApplication::processEvents();
        // Fitted once the window is shown and its events are handled, when the views have the size
        // they will be drawn at.
        for (SliceViewWidget* view : views_) view->renderWindow()->resetCamera();
    }

    SliceRenderer& view(int i) { return views_[i]->renderWindow()->renderer(); }
    SliceView& window(int i) { return *views_[i]->renderWindow(); }
    VolumeView3D& volume() { return *volume_; }

    // Reslices a view now, for its picture, and lets its widget show the same.
    void refresh(int i) {
        view(i).sendUpdateSlice();
        window(i).requestUpdate();
    }
    // The view as it appears on screen, overlays included.
    QImage snapshot(int i) { return views_[i]->grab().toImage(); }
    QImage grab() { return window_.grab().toImage(); }
    // ResetCamera keeps the direction of view, so calling this twice on a layout would turn the
    // camera by a further 25 and 15 degrees. The clipping range comes last because it depends on
    // where the turns leave the camera.
    void resetVolumeCamera() {
        vtkRenderer* renderer = volume_->renderer();
        renderer->ResetCamera();
        renderer->GetActiveCamera()->Azimuth(25.0);
        renderer->GetActiveCamera()->Elevation(15.0);
        renderer->GetActiveCamera()->OrthogonalizeViewUp();
        renderer->ResetCameraClippingRange();
    }

private:
    QWidget window_;
    SliceViewWidget* views_[3] = {};
    VolumeView3D* volume_ = nullptr;
};

// The plane's axes turned by 30 degrees about its vertical axis.
void reorient30(SliceRenderer& view, const Vec3& centre) {
    const PlaneGeometry plane = view.currentPlane();
    const double a = std::numbers::pi / 6.0;
    // Turns u towards the normal and keeps v, so the two stay perpendicular. The new normal makes
    // 30 degrees with the old one, and their dot product is cos 30 = 0.866.
    const Vec3 u = plane.u() * std::cos(a) + plane.normal() * std::sin(a);
    view.navigator().reorientSlices(centre, u, plane.v());
}

// The fixture is made anew for each test, so the files written by one never mix with another's.
class VolumeRenderTest : public testing::Test {
protected:
    test::TempDir dir_;
};

TEST_F(VolumeRenderTest, CbctInFourViews) {
    const phantom::WrittenStudy study = phantom::WriteCbctStudy(dir_.path(), phantom::CbctSpec{});
    const ImagePtr image = readSeries(study.series.at(0).files);
    ASSERT_TRUE(image);
    const DataNodePtr node = panelNode(image, static_cast<int>(TransferFunctionMode::CtDefault));
    // Level 500 and width 3000 span -1000 to 2000, the window that phantomAgreement reckons with.
    node->setProperty("levelwindow", LevelWindow(500.0, 3000.0));
    const Vec3 enamel = landmark("enamel of a lower incisor");
    // Shares the enamel's z and so lies on the axial plane chosen below; greyAt is meaningful for
    // points on the current plane alone. The coronal check takes the enamel's y for the same
    // reason.
    const Vec3 air{-36.0, -36.0, enamel.z};

    FourViewLayout layout(node);
    for (int i = 0; i < 3; ++i) layout.view(i).navigator().selectSliceByPoint(enamel);
    layout.resetVolumeCamera();

    // Straight planes through the enamel landmark.
    std::vector<QImage> straight;
    for (int i = 0; i < 3; ++i) {
        SliceRenderer& view = layout.view(i);
        layout.refresh(i);
        save(layout.snapshot(i), std::string("cbct_") + kViewNames[i] + "_straight");
        // Grey 200 stands for about 1350 Hounsfield units in this window.
        EXPECT_GT(greyAt(view, enamel), 200) << kViewNames[i];
        EXPECT_GT(phantomAgreement(view), 0.97) << kViewNames[i];
        // Kept as the baseline for the slab and oblique pictures, since each later refresh
        // replaces the view's own.
        straight.push_back(view.picture());
    }
    EXPECT_LT(greyAt(layout.view(0), air), 20);
    EXPECT_LT(greyAt(layout.view(1), Vec3{-36.0, enamel.y, enamel.z}), 20);

    // A 20 mm maximum slab: every pixel at least as bright as the plane's own sample.
    for (int i = 0; i < 3; ++i) {
        SliceRenderer& view = layout.view(i);
        const double step = image->geometry().spacingAlong(view.currentPlane().normal());
        const DataNodePtr& plane = view.currentWorldPlaneGeometryNode();
        plane->setProperty(SliceRenderer::kThickSlices, 1);
        // Slices to one side of the plane: 10 mm each way make up the 20 mm. With slices 0.5 mm
        // apart that is 20.
        plane->setProperty(SliceRenderer::kThickSlicesNum,
                           static_cast<int>(std::lround(10.0 / step)));
        layout.refresh(i);
        const QImage slab = view.picture();
        save(layout.snapshot(i), std::string("cbct_") + kViewNames[i] + "_mip20mm");
        // Shows that the slab took effect; the count of darker pixels below would also be 0 for an
        // unchanged picture.
        EXPECT_GT(meanGrey(slab), meanGrey(straight[i]) + 1.0) << kViewNames[i];
        long darker = 0;
        for (int y = 0; y < slab.height(); ++y) {
            for (int x = 0; x < slab.width(); ++x) {
                // Comparing pixel by pixel works because neither plane nor camera has moved since
                // the straight picture was taken.
                darker += qRed(slab.pixel(x, y)) < qRed(straight[i].pixel(x, y));
            }
        }
        EXPECT_EQ(darker, 0) << kViewNames[i];
        // Back to a thin plane, or the oblique pictures would be slabs too and miss the phantom's
        // values.
        plane->setProperty(SliceRenderer::kThickSlices, 0);
        plane->setProperty(SliceRenderer::kThickSlicesNum, 0);
    }

    // Oblique planes turned 30 degrees about the enamel landmark still pass through it.
    for (int i = 0; i < 3; ++i) {
        SliceRenderer& view = layout.view(i);
        // Taken before the turn, to measure the angle against.
        const Vec3 normal = view.currentPlane().normal();
        reorient30(view, enamel);
        EXPECT_NEAR(dot(view.currentPlane().normal(), normal), std::cos(std::numbers::pi / 6),
                    1e-9);
        // The turned plane cuts the volume in another outline, so the view is fitted anew, and
        // resliced after that for the new mapping to the display.
        layout.window(i).resetCamera();
        layout.refresh(i);
        save(layout.snapshot(i), std::string("cbct_") + kViewNames[i] + "_oblique30");
        EXPECT_GT(greyAt(view, enamel), 200) << kViewNames[i];
        EXPECT_GT(phantomAgreement(view), 0.97) << kViewNames[i];
        // Rules out a turn that changed the plane's geometry but never reached the picture.
        EXPECT_GT(meanDifference(view.picture(), straight[i]), 2.0) << kViewNames[i];
    }

    // The 3D view, composite then maximum intensity.
    const QImage composite = drawn(layout.volume());
    ASSERT_TRUE(layout.volume().isRenderingAvailable());
    save(composite, "cbct_3d_composite");
    save(layout.grab(), "cbct_layout");
    // Changing the node's property is all it takes; the view picks it up and drawn() waits for the
    // result.
    node->setProperty("volumerendering.blendmode", 1);
    const QImage mip = drawn(layout.volume());
    save(mip, "cbct_3d_mip");
    EXPECT_GT(foregroundFraction(composite), 0.05);
    EXPECT_GT(foregroundFraction(mip), 0.05);
    EXPECT_GT(meanDifference(composite, mip), 3.0);
    // Air around the head stays background: the corners show the gradient untouched.
    EXPECT_LT(foregroundFraction(composite.copy(0, 0, 24, 24)), 0.01);

    // A left drag turns the trackball camera about the volume.
    vtkCamera* camera = layout.volume().renderer()->GetActiveCamera();
    // GetPosition points into the camera itself, so the numbers are copied out before the drag
    // changes them.
    const Vec3 before{camera->GetPosition()[0], camera->GetPosition()[1], camera->GetPosition()[2]};
    dragLeft(layout.volume(), QPointF(150, 190), QPointF(230, 190));
    const Vec3 after{camera->GetPosition()[0], camera->GetPosition()[1], camera->GetPosition()[2]};
    EXPECT_GT(norm(after - before), 1.0);
    EXPECT_NEAR(norm(after - Vec3{camera->GetFocalPoint()[0], camera->GetFocalPoint()[1],
                                  camera->GetFocalPoint()[2]}),
                camera->GetDistance(), 1e-6);
    // The blend mode is still maximum intensity, so the difference from mip comes from the turn.
    EXPECT_GT(meanDifference(drawn(layout.volume()), mip), 1.0);
}

TEST_F(VolumeRenderTest, PanoramicInFourViews) {
    phantom::RadiographSpec spec;
    spec.kind = phantom::RadiographKind::Panoramic;
    const auto path = phantom::WriteRadiograph(dir_.path(), spec);
    const ImagePtr image = readSeries({path});
    ASSERT_TRUE(image);
    ASSERT_EQ(image->dims()[2], 1);
    const DataNodePtr node = panelNode(image, static_cast<int>(TransferFunctionMode::MrGeneric));

    FourViewLayout layout(node);
    layout.resetVolumeCamera();
    for (int i = 0; i < 3; ++i) {
        layout.refresh(i);
        save(layout.snapshot(i), std::string("panoramic_") + kViewNames[i]);
    }
    // Upright in the axial view: the marker band across the top, the corner mark darker.
    const ImageGeometry& geometry = image->geometry();
    SliceRenderer& axial = layout.view(0);
    // Voxel indices go through the image's geometry, so the points hold for whatever pixel spacing
    // the file carries.
    const int band = greyAt(axial, geometry.indexToWorld(Vec3{500, 4, 0}));
    EXPECT_GT(band, 200);
    EXPECT_LT(greyAt(axial, geometry.indexToWorld(Vec3{4, 4, 0})), band);
    EXPECT_LT(greyAt(axial, geometry.indexToWorld(Vec3{500, 300, 0})), band);

    // A single radiograph has no volume to render: the 3D view is background only.
    EXPECT_FALSE(node->get<bool>("volumerendering", true));
    const QImage volume = drawn(layout.volume());
    ASSERT_TRUE(layout.volume().isRenderingAvailable());
    save(volume, "panoramic_3d");
    save(layout.grab(), "panoramic_layout");
    EXPECT_EQ(foregroundFraction(volume), 0.0);
    // The left column's top and bottom differ, so the gradient was drawn and the picture is not
    // one flat colour.
    EXPECT_NE(volume.pixel(0, 0), volume.pixel(0, volume.height() - 1));
}

// Moving the 3D view into another window gives it a new GL context; it must draw there too.
TEST_F(VolumeRenderTest, DrawsAgainAfterMovingToAnotherWindow) {
    const phantom::WrittenStudy study = phantom::WriteCbctStudy(dir_.path(), phantom::CbctSpec{});
    const ImagePtr image = readSeries(study.series.at(0).files);
    ASSERT_TRUE(image);
    const DataNodePtr node = panelNode(image, static_cast<int>(TransferFunctionMode::CtDefault));
    QWidget first;
    QWidget second;
    // Belongs to its parent window: first deletes it until setParent below hands it to second.
    auto* volume = new VolumeView3D(&first);
    volume->setFixedSize(kViewSize, kViewSize);
    volume->setDataNode(node);
    first.show();
    QApplication::processEvents();
    volume->renderer()->ResetCamera();
    // Makes sure that the view has drawn in its first window, so that the move happens to a
    // working view.
    ASSERT_GT(foregroundFraction(drawn(*volume)), 0.05);

    volume->setParent(&second);
    // Qt hides a widget when its parent changes, so it has to be shown again explicitly.
    volume->show();
    second.show();
    QApplication::processEvents();
    const QImage moved = drawn(*volume);
    save(moved, "cbct_3d_moved");
    EXPECT_TRUE(volume->isRenderingAvailable());
    EXPECT_GT(foregroundFraction(moved), 0.05);
}

// The drawing thread holds the volume only while the view shows it: cleared, even while the
// view is hidden, the image goes with its last other holder.
TEST_F(VolumeRenderTest, LetsGoOfTheVolumeWhenCleared) {
    const phantom::WrittenStudy study = phantom::WriteCbctStudy(dir_.path(), phantom::CbctSpec{});
    ImagePtr image = readSeries(study.series.at(0).files);
    ASSERT_TRUE(image);
    // Watches the image without keeping it alive.
    const std::weak_ptr<const Image> watched = image;
    DataNodePtr node =
        panelNode(std::move(image), static_cast<int>(TransferFunctionMode::CtDefault));
    VolumeView3D volume;
    volume.setFixedSize(kViewSize, kViewSize);
    volume.setDataNode(node);
    volume.show();
    volume.renderer()->ResetCamera();
    // The view must have drawn the volume before it is cleared, or there would be nothing for the
    // drawing thread to let go of.
    ASSERT_GT(foregroundFraction(drawn(volume)), 0.05);

    volume.hide();
    volume.setDataNode(nullptr);
    // The test's last hold on the node; from here on the image lives only as long as the view or
    // its thread keeps it.
    node.reset();
    // The thread lets go in its own time, so the loop below handles events until the image is
    // gone, for 10 seconds at the most.
    QElapsedTimer clock;
    clock.start();
    while (!watched.expired() && clock.elapsed() < 10000) QApplication::processEvents();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
}  // namespace velk::img
