#include "viewer/display/VolumePanel.h"

#include "imaging/core/Image.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "phantom_head_image.h"
#include "volume_pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velk {
namespace {

constexpr int kViewSize = 256;

std::filesystem::path ArtefactDir() {
    const std::filesystem::path dir =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts/render";
    std::filesystem::create_directories(dir);
    return dir;
}

// Item texts such as "CT B/W" make file names without their slashes and blanks.
void Save(const QImage& picture, std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '/' || c == ' '; }, '_');
    const std::filesystem::path path = ArtefactDir() / ("panel_" + name + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()), "PNG")) << path;
}

// The phantom head, coarse, as the panel's image.
img::DataNodePtr PhantomNode() {
    auto node = std::make_shared<img::DataNode>("image");
    node->setImage(img::test::CoarsePhantomHead());
    return node;
}

// The panel with a view, showing the phantom as a CBCT study, its camera at the default.
class PanelWithStudy {
public:
    PanelWithStudy() : node_(PhantomNode()), panel_(true) {
        panel_.view()->setFixedSize(kViewSize, kViewSize);
        panel_.show();
        panel_.showImage(node_, {"Doe^Jane", "1.2.3", "CBCT", "1.2.3.4", "CT"});
        ResetVolumeCamera(panel_.view()->renderer());
    }

    VolumePanel& panel() { return panel_; }
    img::VolumeView3D& view() { return *panel_.view(); }

    QImage drawn() {
        EXPECT_TRUE(view().waitUntilDrawn());
        return view().picture();
    }

    // Every item of combo in turn, with the picture it draws.
    std::map<std::string, QImage> pictureOfEachItem(QComboBox* combo, const std::string& kind) {
        std::map<std::string, QImage> pictures;
        for (int i = 0; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            const std::string name = combo->itemText(i).toStdString();
            pictures[name] = drawn();
            Save(pictures[name], kind + "_" + name);
        }
        return pictures;
    }

private:
    img::DataNodePtr node_;
    VolumePanel panel_;
};

// How far the picture's pixels stray from the grey of the background under them: the mean
// of |(r - b) - (r0 - b0)| over the pixels that differ from their row's first (background).
double colourfulness(const QImage& picture) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb background = picture.pixel(0, y);
        const int backgroundTint = qRed(background) - qBlue(background);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (p == background) continue;
            sum += std::abs(qRed(p) - qBlue(p) - backgroundTint);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// The mean brightness of the centre of the picture, where the jaw is.
double centreBrightness(const QImage& picture) {
    const QImage centre = picture.copy(picture.width() / 4, picture.height() / 4,
                                       picture.width() / 2, picture.height() / 2);
    double sum = 0;
    for (int y = 0; y < centre.height(); ++y) {
        for (int x = 0; x < centre.width(); ++x) sum += qGray(centre.pixel(x, y));
    }
    return sum / (centre.width() * centre.height());
}

// With a view the status line follows the controls.
TEST(VolumePanelRender, TheStatusLineFollowsTheControls) {
    PanelWithStudy study;
    VolumePanel& panel = study.panel();
    EXPECT_EQ(panel.infoLabel()->text(),
              "GPU composite rendering  |  Drag to rotate  |  Wheel to zoom");
    panel.blendCombo()->setCurrentIndex(panel.blendCombo()->findText("MinIP"));
    EXPECT_EQ(panel.infoLabel()->text(), "Blend: MinIP  |  GPU rendering");
    panel.presetCombo()->setCurrentIndex(panel.presetCombo()->findText("CT Bone"));
    EXPECT_EQ(panel.infoLabel()->text(), "Preset: CT Bone  |  GPU rendering");
    panel.renderingSwitch()->click();
    EXPECT_EQ(panel.infoLabel()->text(), "3D volume rendering paused");
    panel.renderingSwitch()->click();
    EXPECT_EQ(panel.infoLabel()->text(),
              "GPU volume rendering enabled  |  Drag to rotate  |  Wheel to zoom");
    panel.reset();
    EXPECT_EQ(panel.infoLabel()->text(), "GPU volume rendering ready");
}

TEST(VolumePanelRender, EachBlendModeDrawsItsOwnPicture) {
    PanelWithStudy study;
    const auto pictures = study.pictureOfEachItem(study.panel().blendCombo(), "blend");
    ASSERT_EQ(pictures.size(), 4u);
    for (const auto& [name, picture] : pictures) {
        // The air around the head stays background.
        EXPECT_LT(img::foregroundFraction(picture.copy(0, 0, 24, 24)), 0.01) << name;
        for (const auto& [other, otherPicture] : pictures) {
            if (other < name) {
                EXPECT_GT(img::meanDifference(picture, otherPicture), 1.0) << name << " " << other;
            }
        }
    }
    for (const char* name : {"Composite", "MIP", "Average"}) {
        EXPECT_GT(img::foregroundFraction(pictures.at(name)), 0.05) << name;
    }
    // Maximum intensity shows the bone and enamel bright; the minimum along a ray through the
    // head is air, which the transfer function leaves clear, so little shows.
    EXPECT_GT(centreBrightness(pictures.at("MIP")), centreBrightness(pictures.at("Average")));
    EXPECT_GT(centreBrightness(pictures.at("MIP")), centreBrightness(pictures.at("Composite")));
    EXPECT_LT(img::foregroundFraction(pictures.at("MinIP")),
              img::foregroundFraction(pictures.at("MIP")));
}

TEST(VolumePanelRender, EachTransferFunctionPresetDrawsItsOwnPicture) {
    PanelWithStudy study;
    const auto pictures = study.pictureOfEachItem(study.panel().presetCombo(), "preset");
    ASSERT_EQ(pictures.size(), 7u);
    for (const auto& [name, picture] : pictures) {
        EXPECT_GT(img::foregroundFraction(picture), 0.02) << name;
        EXPECT_LT(img::foregroundFraction(picture.copy(0, 0, 24, 24)), 0.01) << name;
        for (const auto& [other, otherPicture] : pictures) {
            if (other < name) {
                EXPECT_GT(img::meanDifference(picture, otherPicture), 0.5) << name << " " << other;
            }
        }
    }
    // Black and white adds no colour of its own: its pixels are as grey as the background
    // behind them, the default CT colours are not.
    EXPECT_LT(colourfulness(pictures.at("CT B/W")), colourfulness(pictures.at("CT Default")));
}

TEST(VolumePanelRender, TheResetButtonBringsBackTheDefaultCamera) {
    PanelWithStudy study;
    const QImage initial = study.drawn();
    Save(initial, "camera_default");
    img::dragLeft(study.view(), QPointF(90, 128), QPointF(190, 150));
    const QImage turned = study.drawn();
    Save(turned, "camera_turned");
    EXPECT_GT(img::meanDifference(initial, turned), 2.0);

    study.panel().resetButton()->click();
    const QImage reset = study.drawn();
    Save(reset, "camera_reset");
    EXPECT_LT(img::meanDifference(initial, reset), 0.2);
}

// Focusing the 3D view gives it the whole grid: it draws at its new size, and the camera
// reset that follows shows the volume as large in its frame as before.
TEST(VolumePanelRender, TheViewDrawsAtTheSizeTheFocusedLayoutGivesIt) {
    PanelWithStudy study;
    const QImage small = study.drawn();
    study.view().setFixedSize(2 * kViewSize, 2 * kViewSize);
    study.panel().resetButton()->click();
    const QImage large = study.drawn();
    Save(large, "focused");
    EXPECT_EQ(large.size(), small.size() * 2);
    EXPECT_NEAR(img::foregroundFraction(large), img::foregroundFraction(small), 0.03);
    EXPECT_LT(
        img::meanDifference(
            large.scaled(small.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), small),
        6.0);
}

}  // namespace
}  // namespace velk
