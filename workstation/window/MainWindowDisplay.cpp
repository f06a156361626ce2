/*
 * Turns the display controls' clicks and value changes into changes of the viewing and MPR state,
 * then brings the views, buttons, badges and status line in line with it. The handlers write the
 * state first and set widgets afterwards with their signals blocked, so that a correction does not
 * return as a new user input. Tone and flip toggles work only in 2D mode and slab steps only in
 * MPR mode, while fit and reset choose their path by mode. The orientation badge is shared: it
 * shows flips in 2D and the slab in MPR.
 */
#include "workstation/window/MainWindow.h"

#include "core/ModalityClassification.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"
#include "viewer/display/ImageTones.h"
#include "viewer/display/ThickSlabControl.h"
#include "viewer/display/TwoDOrientation.h"
#include "viewer/display/WindowPresets.h"
#include "viewer/viewports/ViewportSet.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace velk {

namespace {

// The blocker lasts until the end of the function and then restores the button's earlier blocking
// state, so nested use does no harm.
void SetCheckedSilently(QAbstractButton* button, bool checked) {
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

}  // namespace

// Must run once per window: a second run would double every connection, and toggle2DFlips called
// twice per click would cancel itself. The buttons use clicked, which setChecked does not emit,
// but the combo box and spin box signals also fire on changes made by code, so those need
// blockers.
void MainWindow::connectDisplayControls() {
    const ToolRailControls& rail = toolRail_->controls();
    connect(rail.thickSlab, &QToolButton::clicked, this, &MainWindow::toggleThickSlab);
    connect(rail.slabMethod, &QComboBox::currentIndexChanged, this, &MainWindow::onSlabModeChanged);
    connect(rail.slabThickness, &QSpinBox::valueChanged, this, &MainWindow::onSlabThicknessChanged);
    connect(rail.invert, &QToolButton::clicked, this, &MainWindow::toggleInvertTones);
    connect(rail.mirror, &QToolButton::clicked, this, &MainWindow::toggleMirrorLeftRight);
    connect(rail.flipVertical, &QToolButton::clicked, this, &MainWindow::toggleFlipTopBottom);
    connect(rail.rotate180, &QToolButton::clicked, this, &MainWindow::toggle2DFlips);
    connect(rail.fitToView, &QToolButton::clicked, this, &MainWindow::fitViewsToData);
    connect(rail.resetView, &QToolButton::clicked, this, &MainWindow::resetViews);
    const StudyControlsGroup& group = *headerBar_->studyControls();
    connect(group.fitButton(), &QPushButton::clicked, this, &MainWindow::fitViewsToData);
    connect(group.resetButton(), &QPushButton::clicked, this, &MainWindow::resetViews);
    // The rail's button holds the state; the header's stands for it, so that a click on the
    // header alone inverts too instead of snapping back.
    connect(group.invertButton(), &QPushButton::clicked, rail.invert, &QToolButton::click);
}

// With an image, the level window is worked out afresh from its pixels and modality class. Without
// one, the current value is pushed again unchanged.
void MainWindow::resetWindowLevel() {
    if (imageNode_ && imageNode_->image()) {
        // Both texts are put in upper case before they are classified, and the modality is trimmed
        // as well, so " ct " is looked up as "CT".
        const std::string modality = study_.modality.trimmed().toUpper().toStdString();
        viewing_.levelWindow = DefaultLevelWindow(
            *imageNode_->image(),
            ClassifyModality(modality, study_.seriesDescription.toUpper().toStdString(), {}, {}));
    }
    PushLevelWindow(*dataStorage_, viewing_.levelWindow);
    levelWindowSlider_->update();
    rendering_->requestUpdateSliceViews();
}

void MainWindow::applyWindowPreset(int n) {
    const std::optional<QString> status = ApplyWindowPreset(n, viewing_.levelWindow, *dataStorage_);
    // An empty result leaves the picture, the status line and the saved protocol as they were.
    if (!status) return;
    levelWindowSlider_->update();
    refreshGuideOverlays();
    rendering_->requestUpdateSliceViews();
    statusLabel_->setText(*status);
    saveHangingProtocol();
}

void MainWindow::applyImageLookupTable() {
    if (!imageNode_) return;
    ApplyImageLookupTable(imageNode_.get(), viewing_.invertTones);
    rendering_->requestUpdateSliceViews();
}

void MainWindow::toggleInvertTones() {
    if (viewing_.viewMode != ViewMode::TwoD) return;
    const ToolRailControls& rail = toolRail_->controls();
    StudyControlsGroup& group = *headerBar_->studyControls();
    // A checkable button flips before it emits clicked, so the rail already holds the new state.
    // Clicks on the header's button arrive here too, by way of the rail, and its own check mark is
    // then set to match.
    viewing_.invertTones = rail.invert->isChecked();
    SetCheckedSilently(rail.invert, viewing_.invertTones);
    SetCheckedSilently(group.invertButton(), viewing_.invertTones);
    applyImageLookupTable();
    group.tonesBadge()->setText(TonesLabelText(viewing_.invertTones));
    statusLabel_->setText(InvertTonesStatusText(viewing_.invertTones));
}

// Reads the slab settings from mpr_, so callers have to store their change there first.
void MainWindow::applyThickSlab() {
    // The views whose slab changed ask for their repaint; the others keep their pictures.
    ApplyThickSlabToViews(mpr_, viewing_.viewMode);
    refreshGuideOverlays();
}

void MainWindow::updateThickSlabLabel() {
    QSpinBox* thickness = toolRail_->controls().slabThickness;
    {
        // Without the blocker, setValue would call onSlabThicknessChanged, which itself ends by
        // calling this method.
        const QSignalBlocker blocker(thickness);
        thickness->setValue(SlabSliceCount(mpr_.slabHalfSlices(mpr_.activePlane())));
    }
    // In 2D mode the same badge carries the orientation text, which a slab text must not
    // overwrite.
    if (viewing_.viewMode == ViewMode::Mpr) {
        headerBar_->studyControls()->orientationBadge()->setText(ThickSlabLabelText(mpr_));
    }
}

void MainWindow::setSlabControlsEnabled(bool enabled) {
    const ToolRailControls& rail = toolRail_->controls();
    rail.slabMethod->setEnabled(enabled);
    rail.slabThickness->setEnabled(enabled);
}

// The new state goes into mpr_ first because everything after it reads from there: the enabling of
// the controls, the views, the label and the status text.
void MainWindow::toggleThickSlab() {
    mpr_.setSlabEnabled(toolRail_->controls().thickSlab->isChecked());
    setSlabControlsEnabled(mpr_.slabEnabled());
    applyThickSlab();
    updateThickSlabLabel();
    statusLabel_->setText(ThickSlabToggleStatusText(mpr_));
    saveHangingProtocol();
}

void MainWindow::onSlabModeChanged(int index) {
    // Qt reports index -1 when the combo box has no current item, for example after it is cleared,
    // and there is no item data to read then.
    if (index < 0) return;
    // The method comes from the item's data and not from its position, so the entries can be
    // reordered without changing their meaning.
    mpr_.setSlabMethod(toolRail_->controls().slabMethod->itemData(index).toUInt());
    applyThickSlab();
}

void MainWindow::onSlabThicknessChanged(int value) {
    // A copy taken before the setter changes mpr_, for the comparison below.
    const MprState::SlabHalfSlices before = mpr_.slabHalfSlices();
    const int count = SetSlabThicknessFromSpinBox(mpr_, value);
    QSpinBox* thickness = toolRail_->controls().slabThickness;
    // The count that was accepted can differ from the number entered; the box is then corrected
    // silently, so that this handler does not run again for its own correction.
    if (thickness->value() != count) {
        const QSignalBlocker blocker(thickness);
        thickness->setValue(count);
    }
    // An entry that leaves the stored half-slices as they were costs no new slab rendering, but
    // the label is still refreshed.
    if (mpr_.slabHalfSlices() != before) applyThickSlab();
    updateThickSlabLabel();
}

void MainWindow::stepSlabThickness(int delta) {
    if (viewing_.viewMode != ViewMode::Mpr) return;
    // A true result means that the button has to show the slab as on. It is checked silently,
    // since the state is already in mpr_.
    if (StepSlabThickness(mpr_, delta)) {
        SetCheckedSilently(toolRail_->controls().thickSlab, true);
    }
    applyThickSlab();
    updateThickSlabLabel();
}

void MainWindow::syncFlipButtons() {
    const ToolRailControls& rail = toolRail_->controls();
    SetCheckedSilently(rail.mirror, viewing_.mirrorLeftRight);
    SetCheckedSilently(rail.flipVertical, viewing_.flipTopBottom);
}

// Returns false, with nothing changed, outside 2D mode or when there is no image;
// apply2DOrientation relies on this to leave the texts alone. Only the axial view is turned and
// repainted, as it is the one that carries the 2D picture.
bool MainWindow::orient2DView() {
    if (viewing_.viewMode != ViewMode::TwoD || !imageNode_ || !imageNode_->image()) return false;
    img::SliceViewWidget& axial = viewports_->view(MprPlane::Axial);
    img::SliceRenderer& renderer = axial.renderWindow()->renderer();
    ApplyTwoDOrientation(renderer, imageNode_->image()->geometry(), twoDOrientationFlags());
    renderer.sendUpdateSlice();
    rendering_->requestUpdate(&axial);
    return true;
}

TwoDOrientationFlags MainWindow::twoDOrientationFlags() const {
    // The three flags are filled by position and are all bools, so a changed order would still
    // compile and silently swap the flips.
    return {viewing_.mirrorLeftRight, viewing_.flipTopBottom, viewing_.panoramicUpright};
}

void MainWindow::apply2DOrientation() {
    if (!orient2DView()) return;
    const TwoDOrientationFlags flags = twoDOrientationFlags();
    const TwoDOrientationTexts texts = TwoDOrientationTextsFor(flags);
    headerBar_->studyControls()->orientationBadge()->setText(texts.orientation);
    viewerHeader_->modeBadge()->setText(texts.badge);
    viewerHeader_->modeBadge()->setToolTip(texts.orientation);
    statusLabel_->setText(TwoDOrientationStatusText(flags));
    // toggle2DFlips and resetViews change the flags without a click on the mirror or flip button,
    // so the check marks are brought in line here for every path.
    syncFlipButtons();
}

void MainWindow::toggleMirrorLeftRight() {
    if (viewing_.viewMode != ViewMode::TwoD) return;
    viewing_.mirrorLeftRight = toolRail_->controls().mirror->isChecked();
    apply2DOrientation();
}

void MainWindow::toggleFlipTopBottom() {
    if (viewing_.viewMode != ViewMode::TwoD) return;
    viewing_.flipTopBottom = toolRail_->controls().flipVertical->isChecked();
    apply2DOrientation();
}

// A half turn equals both flips together, so each flag is inverted instead of set. From mirrored
// only (true, false) it gives flipped only (false, true), and a second click restores the first
// state.
void MainWindow::toggle2DFlips() {
    if (viewing_.viewMode != ViewMode::TwoD) return;
    viewing_.mirrorLeftRight = !viewing_.mirrorLeftRight;
    viewing_.flipTopBottom = !viewing_.flipTopBottom;
    apply2DOrientation();
}

// Does nothing when the storage is empty or has no bounds to fit. In 2D mode the bounds serve only
// as that check, since the orientation step works from the image's own geometry.
void MainWindow::fitViewsToData() {
    if (dataStorage_->empty()) return;
    const auto bounds = dataStorage_->computeBoundingGeometry();
    if (!bounds) return;
    if (viewing_.viewMode == ViewMode::TwoD) {
        apply2DOrientation();
        // Comes after apply2DOrientation, which writes its own text to this badge and would
        // otherwise replace this one.
        headerBar_->studyControls()->orientationBadge()->setText(
            QStringLiteral("Fitted to window"));
        return;
    }
    reinitialiseMprViews(*bounds);
}

void MainWindow::reinitialiseMprViews(const img::ImageGeometry& bounds) {
    rendering_->initializeViews(bounds, true);
    // The planes stand straight again, so the rotation starts again from them; the guides
    // follow the new planes and cameras.
    if (viewing_.viewMode == ViewMode::Mpr) mpr_.captureMprOrthogonalBaseline();
    showCrosshairMove();
}

void MainWindow::resetViews() {
    if (dataStorage_->empty()) return;
    const auto bounds = dataStorage_->computeBoundingGeometry();
    if (!bounds) return;
    if (viewing_.viewMode == ViewMode::TwoD) {
        viewing_.mirrorLeftRight = false;
        // The neutral position depends on the picture: with panoramicUpright set, the reset leaves
        // flipTopBottom true, otherwise false. Clearing it outright would turn such a panoramic
        // over.
        viewing_.flipTopBottom = viewing_.panoramicUpright;
        apply2DOrientation();
        return;
    }
    reinitialiseMprViews(*bounds);
    // Leaves the enlarged 3D view: the flag is cleared before the layout is applied, the button is
    // unchecked silently, and the last multi-view layout returns with the active plane's slot.
    if (viewing_.focused3DView) {
        viewing_.focused3DView = false;
        SetCheckedSilently(viewports_->volumePanel().maximiseButton(), false);
        applyViewportLayout(viewing_.layout.lastMultiViewLayout,
                            ViewportSlotOf(mpr_.activePlane()));
    }
    // Runs in every mode but 2D, and after the layout is back in place.
    reset3DCamera();
}

}  // namespace velk
