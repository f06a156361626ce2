/*
 * Builds the 3D panel and translates its controls into volume-rendering properties on the node it
 * shows. showImage takes a node, writes its opening properties, sets the controls to match with
 * their signals blocked, and hands it to the view last. From then on the switch and the two combo
 * boxes write to that same node and ask for a repaint. Without a node their handlers do nothing;
 * without a view the properties are still written but no picture is drawn.
 */
#include "viewer/display/VolumePanel.h"

#include "imaging/core/TransferFunctionPresets.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/FocusByChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <vtkCamera.h>
#include <vtkRenderer.h>

#include <memory>

namespace velk {

namespace {

// Text made only of spaces counts as missing, and surrounding spaces are dropped from text that is
// kept.
QString orFallback(const QString& text, const char* fallback) {
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::fromUtf8(fallback) : trimmed;
}

QToolButton* addButton(QHBoxLayout* layout, QWidget* parent, const QString& text,
                       const QString& toolTip, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    layout->addWidget(button);
    return button;
}

void selectItemWithData(QComboBox* combo, int data) {
    const int index = combo->findData(data);
    // findData gives -1 for a value no item carries; the first item is chosen then, so the combo
    // box does not end up without a selection.
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

constexpr const char* kReadyText = "GPU volume rendering ready";

}  // namespace

int TransferFunctionPresetForModality(const QString& modality) {
    // " CT " therefore counts as CT, while "ct" and an empty modality get the generic preset.
    return modality.trimmed() == QStringLiteral("CT")
               ? static_cast<int>(img::TransferFunctionMode::CtDefault)
               : static_cast<int>(img::TransferFunctionMode::MrGeneric);
}

QString VolumePanelHeaderText(const VolumePanelStudy& study) {
    // The readable series text comes first, then the series UID, and the fixed wording only when
    // both are blank.
    const QString series = !study.seriesText.trimmed().isEmpty()
                               ? study.seriesText.trimmed()
                               : orFallback(study.seriesInstanceUid, "Series identity unavailable");
    // The three values go into one arg call, which replaces the markers in a single pass. With
    // chained calls, a patient name containing "%2" would have the study UID inserted into it.
    return QStringLiteral("%1  |  Study: %2  |  Series: %3")
        .arg(orFallback(study.patientName, "Unnamed patient"),
             orFallback(study.studyInstanceUid, "Study UID unavailable"), series);
}

void ResetVolumeCamera(vtkRenderer* renderer) {
    if (renderer == nullptr) {
        return;
    }
    // ResetCamera keeps the direction the camera looks in: from where a drag left it, every
    // reset would turn another 25 and 15 degrees. It starts from VTK's default direction.
    if (vtkCamera* camera = renderer->GetActiveCamera()) {
        camera->SetFocalPoint(0.0, 0.0, 0.0);
        camera->SetPosition(0.0, 0.0, 1.0);
        camera->SetViewUp(0.0, 1.0, 0.0);
    }
    // Centres the camera on the visible volume and sets its distance. It comes before the turn
    // because Azimuth and Elevation rotate about the focal point it sets.
    renderer->ResetCamera();
    if (vtkCamera* camera = renderer->GetActiveCamera()) {
        camera->Azimuth(25.0);
        camera->Elevation(15.0);
        // Elevation moves the camera without adjusting the view-up vector, which is then no longer
        // at right angles to the viewing direction.
        camera->OrthogonalizeViewUp();
    }
    // The near and far planes were fitted before the camera turned, so they are fitted again;
    // otherwise corners of the volume could be cut off.
    renderer->ResetCameraClippingRange();
}

VolumePanel::VolumePanel(bool openGlAvailable, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The panel's name at the left, the study it shows pushed to the right of the same row.
    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(8);
    title_ = new QLabel(QStringLiteral("3D VOLUME"), this);
    title_->setStyleSheet(
        QStringLiteral("QLabel { color: #72E7FF; font-weight: 800; letter-spacing: 1px; }"));
    titleRow->addWidget(title_, 0);
    header_ = new QLabel(this);
    header_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    header_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header_->setStyleSheet(QStringLiteral("QLabel { color: #B9D3EC; font-size: 11px; }"));
    titleRow->addWidget(header_, 1);
    layout->addLayout(titleRow);

    auto* controls = new QHBoxLayout();
    switch_ = addButton(controls, this, QStringLiteral("3D"),
                        QStringLiteral("Enable or disable GPU volume rendering"), true);
    preset_ = new QComboBox(this);
    preset_->setToolTip(QStringLiteral("3D transfer-function preset"));
    // The number stored with each item is the preset's mode, which is not its row: 3 is not
    // offered, so "CT Bone" sits at row 3 and carries 4. Code must read the item data, never the
    // index.
    for (const auto& [text, mode] : {std::pair{"CT Default", 0},
                                     {"CT B/W", 1},
                                     {"CT Thorax", 2},
                                     {"CT Bone", 4},
                                     {"CT Bone Edge", 5},
                                     {"CT Cardiac", 6},
                                     {"MR / Generic", 7}}) {
        preset_->addItem(QString::fromUtf8(text), mode);
    }
    TakeFocusByChoice(*preset_);
    controls->addWidget(preset_);
    blend_ = new QComboBox(this);
    blend_->setToolTip(QStringLiteral("3D volume blend mode"));
    for (const auto& [text, mode] :
         {std::pair{"Composite", 0}, {"MIP", 1}, {"MinIP", 2}, {"Average", 3}}) {
        blend_->addItem(QString::fromUtf8(text), mode);
    }
    TakeFocusByChoice(*blend_);
    controls->addWidget(blend_);
    controls->addStretch();
    // The panel connects no handler of its own to this button; VolumePanelController couples it to
    // the focused 3D state.
    maximise_ = addButton(controls, this, QString(),
                          QStringLiteral("Maximize or restore the 3D viewport"), true);
    resetCamera_ =
        addButton(controls, this, QString(), QStringLiteral("Reset the 3D camera"), false);
    layout->addLayout(controls);

    // Without OpenGL no GL widget is ever created; the panel keeps an empty area instead.
    if (openGlAvailable) {
        view_ = new img::VolumeView3D(this);
        layout->addWidget(view_, 1);
    } else {
        layout->addStretch(1);
    }
    info_ = new QLabel(this);
    layout->addWidget(info_);

    // Connected after the items are added, because a combo box already announces a new index when
    // it receives its first item.
    connect(preset_, &QComboBox::currentIndexChanged, this, &VolumePanel::onPresetChanged);
    connect(blend_, &QComboBox::currentIndexChanged, this, &VolumePanel::onBlendModeChanged);
    // Uses clicked rather than toggled: setChecked from code does not emit clicked, so this
    // handler is not run by the panel setting its own switch.
    connect(switch_, &QToolButton::clicked, this, &VolumePanel::applyRenderingSwitch);
    connect(resetCamera_, &QToolButton::clicked, this, [this] {
        if (view_ != nullptr) {
            ResetVolumeCamera(view_->renderer());
            requestRender();
        }
    });
    // Puts the panel into its state without a study. It touches the switch, the combo boxes and
    // the labels, so it has to follow their creation.
    reset();
}

void VolumePanel::reset() {
    // The panel gives up its own reference and the view's node is cleared as well. The chosen
    // preset and blend mode stay until showImage sets them again.
    node_.reset();
    if (view_ != nullptr) {
        view_->setDataNode(nullptr);
    }
    {
        // The blockers keep listeners from taking this unchecking for a user's choice; they
        // release at the end of the inner scope.
        const QSignalBlocker blockSwitch(switch_);
        const QSignalBlocker blockMaximise(maximise_);
        switch_->setChecked(false);
        maximise_->setChecked(false);
    }
    setControlsEnabled(false);
    header_->setText(QStringLiteral("No study loaded"));
    header_->setToolTip(QString());
    showRenderingStatus(QString::fromUtf8(kReadyText));
}

void VolumePanel::showImage(const img::DataNodePtr& node, const VolumePanelStudy& study) {
    // Returning before node_ is assigned leaves the previous study on show, and lets later
    // handlers read node_->image() without testing it here again.
    if (node == nullptr || node->image() == nullptr) {
        return;
    }
    node_ = node;
    const auto& dims = node->image()->dims();
    // A volume needs at least two slices: 512 x 512 x 1 opens with rendering off and the controls
    // disabled.
    const bool volumetric = dims[2] > 1;
    node->setProperty("volumerendering", volumetric);
    // Resets the blend mode to Composite, matching the item selected below, whatever an earlier
    // showing left on the node.
    node->setProperty("volumerendering.blendmode", 0);
    node->setProperty("volumerendering.ambient", 0.25f);
    node->setProperty("volumerendering.diffuse", 0.65f);
    node->setProperty("volumerendering.specular", 0.25f);
    node->setProperty("volumerendering.specular.power", 18.0f);
    {
        const QSignalBlocker blockSwitch(switch_);
        const QSignalBlocker blockPreset(preset_);
        const QSignalBlocker blockBlend(blend_);
        switch_->setChecked(volumetric);
        selectItemWithData(preset_, TransferFunctionPresetForModality(study.modality));
        selectItemWithData(blend_, 0);
    }
    setControlsEnabled(volumetric);
    // The blocked signals kept the preset from reaching the node, so it is applied by hand. This
    // stands before the status texts below because it writes one of its own, which they replace.
    onPresetChanged(preset_->currentIndex());
    const QString header = VolumePanelHeaderText(study);
    header_->setText(header);
    header_->setToolTip(header);
    if (volumetric) {
        showRenderingStatus(
            QStringLiteral("GPU composite rendering  |  Drag to rotate  |  Wheel to zoom"));
    } else {
        info_->setText(QStringLiteral("3D rendering unavailable for non-volumetric data"));
    }
    if (view_ != nullptr) {
        view_->setDataNode(node);
    }
    requestRender();
}

void VolumePanel::applyRenderingSwitch() {
    if (node_ == nullptr) {
        return;
    }
    const bool on = switch_->isChecked();
    node_->setProperty("volumerendering", on);
    if (on) {
        showRenderingStatus(
            QStringLiteral("GPU volume rendering enabled  |  Drag to rotate  |  Wheel to zoom"));
    } else {
        info_->setText(QStringLiteral("3D volume rendering paused"));
    }
    requestRender();
    // Emitted last, so a listener finds the node's property and the status line already updated.
    emit renderingSwitched(on);
}

void VolumePanel::onPresetChanged(int index) {
    // A combo box reports -1 when it has no current item; there is no item data to read then.
    if (node_ == nullptr || index < 0) {
        return;
    }
    const int mode = preset_->itemData(index).toInt();
    // The preset is fitted to this image's scalar range, so the function is built anew for each
    // choice and each image instead of being shared between nodes.
    node_->setProperty("TransferFunction",
                       std::make_shared<const img::TransferFunction>(
                           img::transferFunctionPreset(mode, node_->image()->scalarRange())));
    showRenderingStatus(
        QStringLiteral("Preset: %1  |  GPU rendering").arg(preset_->itemText(index)));
    requestRender();
}

void VolumePanel::onBlendModeChanged(int index) {
    if (node_ == nullptr || index < 0) {
        return;
    }
    node_->setProperty("volumerendering.blendmode", blend_->itemData(index).toInt());
    showRenderingStatus(QStringLiteral("Blend: %1  |  GPU rendering").arg(blend_->itemText(index)));
    requestRender();
}

void VolumePanel::setControlsEnabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{switch_, preset_, blend_, maximise_, resetCamera_}) {
        control->setEnabled(enabled);
    }
}

void VolumePanel::showRenderingStatus(const QString& text) {
    // Without a view nothing renders: the line says so instead.
    info_->setText(view_ != nullptr ? text : QString::fromUtf8(kNoOpenGlText));
}

void VolumePanel::requestRender() {
    if (view_ != nullptr) {
        // Only schedules a repaint; the picture is not drawn yet when this returns.
        view_->update();
    }
}

}  // namespace velk
