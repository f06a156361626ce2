#include "viewer/display/VolumePanel.h"

#include "display_fixtures.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <vtkCamera.h>
#include <vtkNew.h>
#include <vtkRenderer.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <tuple>

namespace velk {
namespace {

// A 6 x 5 x depth ramp image; depth 1 makes it flat, which the panel treats as not volumetric.
img::DataNodePtr ImageNode(int depth) {
    const img::ImageGeometry geometry({0, 0, 0}, img::Mat3::identity(), {0.5, 0.5, 0.5},
                                      {6, 5, depth});
    return test::MakeImageNode(
        test::MakeDisplayImage(geometry, [](int i, int j, int k) { return i + j + k; }));
}

// Fields in order: patient, study identifier, series description, series identifier, modality.
VolumePanelStudy Study(const QString& modality) {
    return {"Doe^Jane", "1.2.3", "CBCT 0.2 mm", "1.2.3.4", modality};
}

// Offscreen there is no OpenGL: the panel is built without its view, and its status line
// does not claim a GPU it has not got.
TEST(VolumePanel, StartsWithoutAStudy) {
    VolumePanel panel(false);
    EXPECT_EQ(panel.view(), nullptr);
    EXPECT_EQ(panel.headerLabel()->text(), "No study loaded");
    EXPECT_EQ(panel.infoLabel()->text(), "3D rendering unavailable without OpenGL");
    EXPECT_FALSE(panel.renderingSwitch()->isEnabled());
    EXPECT_FALSE(panel.renderingSwitch()->isChecked());
    EXPECT_EQ(panel.renderingSwitch()->toolTip(), "Enable or disable GPU volume rendering");
    EXPECT_EQ(panel.presetCombo()->toolTip(), "3D transfer-function preset");
    EXPECT_EQ(panel.blendCombo()->toolTip(), "3D volume blend mode");
    EXPECT_EQ(panel.maximiseButton()->toolTip(), "Maximize or restore the 3D viewport");
    EXPECT_EQ(panel.resetButton()->toolTip(), "Reset the 3D camera");
    EXPECT_EQ(panel.presetCombo()->count(), 7);
    EXPECT_EQ(panel.blendCombo()->count(), 4);
}

// Pixels of the picture inside rect whose colour is within a few steps of colour.
int PixelsNear(const QImage& picture, const QRect& rect, const QColor& colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <
                48) {
                ++count;
            }
        }
    }
    return count;
}

// The panel's name opens its top row, and the study it shows fills the rest of that row up to
// the right edge, above the controls and the view.
TEST(VolumePanel, TheTitleRowNamesThePanelLeftOfTheStudyItShows) {
    QWidget host;
    QPalette dark = host.palette();
    dark.setColor(QPalette::Window, QColor(0x06, 0x14, 0x26));
    dark.setColor(QPalette::WindowText, QColor(0xDC, 0xEE, 0xFF));
    host.setPalette(dark);
    host.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&host);
    auto* panel = new VolumePanel(false, &host);
    layout->addWidget(panel);
    panel->showImage(ImageNode(4), Study("CT"));
    host.resize(900, 360);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const QLabel* title = panel->titleLabel();
    const QLabel* info = panel->headerLabel();
    EXPECT_EQ(title->text(), "3D VOLUME");
    EXPECT_EQ(info->text(), "Doe^Jane  |  Study: 1.2.3  |  Series: CBCT 0.2 mm");
    EXPECT_TRUE(info->textInteractionFlags() & Qt::TextSelectableByMouse);
    const QRect titleBox(title->mapTo(panel, QPoint(0, 0)), title->size());
    const QRect infoBox(info->mapTo(panel, QPoint(0, 0)), info->size());
    // One row: the same height band, the title first, the study taking the room that is left.
    EXPECT_EQ(titleBox.center().y(), infoBox.center().y());
    EXPECT_LT(titleBox.right(), infoBox.left());
    EXPECT_GT(infoBox.width(), titleBox.width());
    EXPECT_EQ(infoBox.right(), panel->rect().right());
    EXPECT_EQ(info->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // The row tops the panel: the controls, and the view below them, come after it.
    const QToolButton* controls = panel->renderingSwitch();
    EXPECT_EQ(titleBox.top(), 0);
    EXPECT_LT(std::max(titleBox.bottom(), infoBox.bottom()),
              controls->mapTo(panel, QPoint(0, 0)).y());

    const QImage picture = host.grab().toImage();
    const QPoint panelAt = panel->mapTo(&host, QPoint(0, 0));
    // The title in its cyan, the study in its pale blue, each in its own box.
    EXPECT_GT(PixelsNear(picture, titleBox.translated(panelAt), QColor(0x72, 0xE7, 0xFF)), 10);
    EXPECT_GT(PixelsNear(picture, infoBox.translated(panelAt), QColor(0xB9, 0xD3, 0xEC)), 10);
    // The study's text keeps to the right of its box, away from the title.
    const QRect infoLeftThird(infoBox.translated(panelAt).topLeft(),
                              QSize(infoBox.width() / 3, infoBox.height()));
    EXPECT_EQ(PixelsNear(picture, infoLeftThird, QColor(0xB9, 0xD3, 0xEC)), 0);

    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts" / "window";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(
        picture.save(QString::fromStdString((dir / "volume-panel-title-row.png").string())));
}

TEST(VolumePanel, TheModalityChoosesThePresetAndTheDepthTheSwitch) {
    struct Case {
        QString modality;
        int depth;
        QString preset;
        bool volumetric;
    };
    // The modality is trimmed but compared with its case, so " CT " gets the CT preset and "ct"
    // the generic one.
    for (const Case& c : {Case{"CT", 4, "CT Default", true}, Case{" CT ", 4, "CT Default", true},
                          Case{"ct", 4, "MR / Generic", true}, Case{"MR", 4, "MR / Generic", true},
                          Case{"PX", 1, "MR / Generic", false}}) {
        VolumePanel panel(false);
        const img::DataNodePtr node = ImageNode(c.depth);
        panel.showImage(node, Study(c.modality));
        const std::string name = c.modality.toStdString();
        EXPECT_EQ(panel.presetCombo()->currentText(), c.preset) << name;
        EXPECT_EQ(panel.renderingSwitch()->isChecked(), c.volumetric) << name;
        // The list type is spelled out because the controls are pointers to different widget
        // classes, from which no common type would be deduced.
        for (QWidget* control : std::initializer_list<QWidget*>{
                 panel.renderingSwitch(), panel.presetCombo(), panel.blendCombo(),
                 panel.maximiseButton(), panel.resetButton()}) {
            EXPECT_EQ(control->isEnabled(), c.volumetric) << name;
        }
        EXPECT_EQ(node->get<bool>("volumerendering"), c.volumetric) << name;
        EXPECT_EQ(node->get<int>("volumerendering.blendmode"), 0);
        EXPECT_EQ(node->get<float>("volumerendering.ambient"), 0.25f);
        EXPECT_EQ(node->get<float>("volumerendering.diffuse"), 0.65f);
        EXPECT_EQ(node->get<float>("volumerendering.specular"), 0.25f);
        EXPECT_EQ(node->get<float>("volumerendering.specular.power"), 18.0f);
        EXPECT_TRUE(node->hasProperty("TransferFunction"));
        // Without a view no GPU renders the volume; the flat image has none to render.
        EXPECT_EQ(panel.infoLabel()->text(),
                  c.volumetric ? "3D rendering unavailable without OpenGL"
                               : "3D rendering unavailable for non-volumetric data")
            << name;
        EXPECT_EQ(panel.headerLabel()->text(), "Doe^Jane  |  Study: 1.2.3  |  Series: CBCT 0.2 mm");
    }
}

TEST(VolumePanel, HeaderFallbacks) {
    // A lone blank counts as missing, like an empty text.
    EXPECT_EQ(VolumePanelHeaderText({" ", "", "", "", "CT"}),
              "Unnamed patient  |  Study: Study UID unavailable  |  Series: Series identity "
              "unavailable");
    // The description is blank, so the series identifier stands in, trimmed from " 9.8 " to "9.8".
    EXPECT_EQ(VolumePanelHeaderText({"A", "1", " ", " 9.8 ", "CT"}),
              "A  |  Study: 1  |  Series: 9.8");
}

TEST(VolumePanel, BlendPresetAndSwitchWriteTheNode) {
    VolumePanel panel(false);
    const img::DataNodePtr node = ImageNode(4);
    panel.showImage(node, Study("CT"));
    // Selecting by text keeps the test free of the item order; the index change makes the panel
    // write the new blend mode to the node.
    panel.blendCombo()->setCurrentIndex(panel.blendCombo()->findText("MinIP"));
    EXPECT_EQ(node->get<int>("volumerendering.blendmode"), 2);
    EXPECT_EQ(panel.infoLabel()->text(), "3D rendering unavailable without OpenGL");
    // Holding the old function keeps it alive, so a new one cannot land at its address and pass
    // for the same pointer.
    const auto before = node->get<std::shared_ptr<const img::TransferFunction>>("TransferFunction");
    panel.presetCombo()->setCurrentIndex(panel.presetCombo()->findText("CT Bone"));
    EXPECT_NE(node->get<std::shared_ptr<const img::TransferFunction>>("TransferFunction"), before);
    EXPECT_EQ(panel.infoLabel()->text(), "3D rendering unavailable without OpenGL");
    panel.renderingSwitch()->click();
    EXPECT_EQ(node->get<bool>("volumerendering"), false);
    // Pausing has its own text even without a view, unlike the blend and preset changes above,
    // which leave the OpenGL message standing.
    EXPECT_EQ(panel.infoLabel()->text(), "3D volume rendering paused");
    panel.renderingSwitch()->click();
    EXPECT_EQ(node->get<bool>("volumerendering"), true);
    panel.reset();
    EXPECT_EQ(panel.headerLabel()->text(), "No study loaded");
    EXPECT_EQ(panel.infoLabel()->text(), "3D rendering unavailable without OpenGL");
    EXPECT_FALSE(panel.presetCombo()->isEnabled());
}

TEST(VolumeCamera, ResetTurnsTwentyFiveDegreesAzimuthAndFifteenElevation) {
    vtkNew<vtkRenderer> renderer;
    // vtkRenderer::ResetCamera keeps the view direction; from VTK's default camera, looking
    // down -z with y up, the turn is exactly 25 and 15 degrees.
    ResetVolumeCamera(renderer);
    vtkCamera* camera = renderer->GetActiveCamera();
    double position[3], focal[3];
    camera->GetPosition(position);
    camera->GetFocalPoint(focal);
    const double dx = position[0] - focal[0], dy = position[1] - focal[1],
                 dz = position[2] - focal[2];
    // Only the direction is compared, so the distance is divided out.
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double az = 25 * std::numbers::pi / 180, el = 15 * std::numbers::pi / 180;
    // The turn starts at (0, 0, 1): the azimuth moves it to (sin 25, 0, cos 25), then the
    // elevation lifts y to sin 15 and scales x and z by cos 15, giving about (0.408, 0.259,
    // 0.875).
    EXPECT_NEAR(dx / length, std::sin(az) * std::cos(el), 1e-9);
    EXPECT_NEAR(dy / length, std::sin(el), 1e-9);
    EXPECT_NEAR(dz / length, std::cos(az) * std::cos(el), 1e-9);
    // A null renderer must be accepted; getting past this call is the check.
    ResetVolumeCamera(nullptr);
}

// A reset is the same camera however the camera was turned before: pressing it twice does not
// turn the view further.
TEST(VolumeCamera, ResetGivesTheSameCameraWhereverItWas) {
    vtkNew<vtkRenderer> renderer;
    ResetVolumeCamera(renderer);
    // This pointer is used across the resets, so the comparison relies on ResetVolumeCamera
    // keeping the renderer's active camera.
    vtkCamera* camera = renderer->GetActiveCamera();
    double position[3], up[3];
    camera->GetPosition(position);
    camera->GetViewUp(up);
    // Each turn starts from the camera the last reset left. The final one turns nothing, which
    // makes it the second press in a row.
    for (const auto& [azimuth, elevation, roll] :
         {std::tuple{70.0, -30.0, 0.0}, std::tuple{-140.0, 80.0, 45.0},
          std::tuple{0.0, 0.0, 0.0}}) {
        camera->Azimuth(azimuth);
        camera->Elevation(elevation);
        camera->Roll(roll);
        camera->OrthogonalizeViewUp();
        ResetVolumeCamera(renderer);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(camera->GetPosition()[axis], position[axis], 1e-9) << azimuth;
            // The position alone would not show a roll left over.
            EXPECT_NEAR(camera->GetViewUp()[axis], up[axis], 1e-9) << azimuth;
        }
    }
}

}  // namespace
}  // namespace velk
