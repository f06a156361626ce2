/*
 * Turns clicks and level window changes into the picture on screen, with ViewingState as the
 * shared record in between. A handler stores the new value there first; the rendering, badges and
 * status text are then brought in line with it. Changes made elsewhere come back through the
 * subscription to ViewingState, which refreshes the coupled buttons, the slider and the slice
 * views. Tone and orientation changes apply to the 2D review alone, while fit and reset take a
 * different path in each mode.
 */
#include "viewer/display/DisplayController.h"

#include "core/ModalityClassification.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"
#include "viewer/display/ImageTones.h"
#include "viewer/display/TwoDOrientation.h"
#include "viewer/display/VolumePanelController.h"
#include "viewer/display/WindowPresets.h"
#include "viewer/mpr/MprState.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ViewingState.h"
#include "viewer/viewports/ViewportSet.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace velk {

// Keeps references to everything passed in, including those inside widgets, so these objects have
// to outlive the controller.
DisplayController::DisplayController(ViewingState& viewing, MprState& mpr, const OpenStudy& study,
                                     img::DataStorage& dataStorage,
                                     img::RenderingManager& rendering, ViewportSet& viewports,
                                     VolumePanelController& volumePanel, const Widgets& widgets,
                                     QObject* parent)
    : QObject(parent),
      viewing_(viewing),
      mpr_(mpr),
      study_(study),
      dataStorage_(dataStorage),
      rendering_(rendering),
      viewports_(viewports),
      volumePanel_(volumePanel),
      widgets_(widgets),
      couplings_(*this) {
    img::LevelWindowManager& levelWindows = widgets_.levelWindowSlider.levelWindowManager();
    levelWindowSubscription_ = levelWindows.subscribe([this, &levelWindows] {
        // Without a level window the manager has nothing to pass on, and ViewingState keeps its
        // last value.
        if (const auto levelWindow = levelWindows.levelWindow()) onWindowLevelChanged(*levelWindow);
    });
    // The callback uses couplings_. Both subscriptions are declared after it in the class and so
    // are destroyed before it; keep that order.
    viewingSubscription_ = viewing_.subscribe([this](ViewingChanges changes) {
        if (changes & ViewingChange::Mode) showLevelWindowSlider();
        // The corner annotations name the level window; the 3D view's picture does not
        // depend on it.
        if (changes & ViewingChange::LevelWindow) rendering_.requestUpdateSliceViews();
        if (changes & (ViewingChange::Tones | ViewingChange::Orientation2D)) couplings_.refresh();
    });
    bindControls();
}

// Gives each two-state button a function that reads its state from ViewingState and one that acts
// on a click. The rail and header invert buttons share the same pair, so they show the same state.
void DisplayController::bindControls() {
    const ToolRailControls& rail = widgets_.rail;
    StudyControlsGroup& header = widgets_.header;
    const auto inverted = [this] { return viewing_.invertTones(); };
    const auto invert = [this](bool on) { toggleInvertTones(on); };
    couplings_.checked(rail.invert, inverted, invert);
    couplings_.checked(header.invertButton(), inverted, invert);
    couplings_.checked(
        rail.mirror, [this] { return viewing_.twoDOrientation().mirrorLeftRight; },
        [this](bool on) { toggleMirrorLeftRight(on); });
    couplings_.checked(
        rail.flipVertical, [this] { return viewing_.twoDOrientation().flipTopBottom; },
        [this](bool on) { toggleFlipTopBottom(on); });
    connect(rail.rotate180, &QToolButton::clicked, this, &DisplayController::toggle2DFlips);
    // The casts give both buttons one common type, which a braced list in a range-for needs.
    for (QAbstractButton* fit : {static_cast<QAbstractButton*>(rail.fitToView),
                                 static_cast<QAbstractButton*>(header.fitButton())}) {
        connect(fit, &QAbstractButton::clicked, this, &DisplayController::fitViewsToData);
    }
    for (QAbstractButton* reset : {static_cast<QAbstractButton*>(rail.resetView),
                                   static_cast<QAbstractButton*>(header.resetButton())}) {
        connect(reset, &QAbstractButton::clicked, this, &DisplayController::resetViews);
    }
    // Brings the buttons to the stored state at once, without waiting for a first change.
    couplings_.refresh();
}

// The slice repaint is not requested here: storing the value raises the LevelWindow change that
// the constructor's callback answers.
void DisplayController::onWindowLevelChanged(const img::LevelWindow& levelWindow) {
    viewing_.setLevelWindow(levelWindow);
}

void DisplayController::showLevelWindowSlider() {
    // The slider's manager always follows the top image; the 2D review alone shows it.
    img::LevelWindowSlider& slider = widgets_.levelWindowSlider;
    // Both conditions are needed: a 2D review whose manager has no level window shows no slider.
    slider.setVisible(viewing_.viewMode() == ViewMode::TwoD &&
                      slider.levelWindowManager().levelWindow().has_value());
}

// With no image open, the level window already held is kept and pushed again.
void DisplayController::resetWindowLevel() {
    if (study_.imageNode && study_.imageNode->image()) {
        // Trimmed and put in upper case before it is classified, so " ct " counts as "CT".
        const std::string modality = study_.modality.trimmed().toUpper().toStdString();
        viewing_.setLevelWindow(DefaultLevelWindow(
            *study_.imageNode->image(),
            ClassifyModality(modality, study_.seriesDescription.toUpper().toStdString(), {}, {})));
    }
    // Reads the value back from ViewingState, so it has to follow the store above.
    PushLevelWindow(dataStorage_, viewing_.levelWindow());
    widgets_.levelWindowSlider.update();
    rendering_.requestUpdateSliceViews();
}

void DisplayController::applyWindowPreset(int n) {
    img::LevelWindow levelWindow = viewing_.levelWindow();
    // Works on a local copy. When no status comes back, the function leaves before the stored
    // level window, slider or status label is touched.
    const std::optional<QString> status = ApplyWindowPreset(n, levelWindow, dataStorage_);
    if (!status) return;
    viewing_.setLevelWindow(levelWindow);
    widgets_.levelWindowSlider.update();
    widgets_.status.setText(*status);
}

// Takes the tones from ViewingState, so a caller has to store a new value before calling.
void DisplayController::applyImageLookupTable() {
    if (!study_.imageNode) return;
    ApplyImageLookupTable(study_.imageNode.get(), viewing_.invertTones());
    rendering_.requestUpdateSliceViews();
}

void DisplayController::toggleInvertTones(bool inverted) {
    if (viewing_.viewMode() != ViewMode::TwoD) return;
    viewing_.setInvertTones(inverted);
    applyImageLookupTable();
    widgets_.header.tonesBadge()->setText(TonesLabelText(inverted));
    widgets_.status.setText(InvertTonesStatusText(inverted));
}

// The one gate for mirror, flip and turn: outside the 2D review the flags stay as they were. They
// are stored first because apply2DOrientation reads them back.
void DisplayController::setTwoDFlags(const TwoDOrientationFlags& flags) {
    if (viewing_.viewMode() != ViewMode::TwoD) return;
    viewing_.setTwoDOrientation(flags);
    apply2DOrientation();
}

// Starts from the stored flags and changes one, so a mirrored image that is then flipped stays
// mirrored.
void DisplayController::toggleMirrorLeftRight(bool mirrored) {
    TwoDOrientationFlags flags = viewing_.twoDOrientation();
    flags.mirrorLeftRight = mirrored;
    setTwoDFlags(flags);
}

void DisplayController::toggleFlipTopBottom(bool flipped) {
    TwoDOrientationFlags flags = viewing_.twoDOrientation();
    flags.flipTopBottom = flipped;
    setTwoDFlags(flags);
}

void DisplayController::toggle2DFlips() {
    setTwoDFlags(ToggledTwoDFlips(viewing_.twoDOrientation()));
}

bool DisplayController::orient2DView() {
    if (viewing_.viewMode() != ViewMode::TwoD || !study_.imageNode || !study_.imageNode->image()) {
        return false;
    }
    // The 2D review shows its image in the axial view, whatever plane the radiograph was taken in.
    img::SliceViewWidget& axial = viewports_.view(MprPlane::Axial);
    img::SliceRenderer& renderer = axial.renderWindow()->renderer();
    ApplyTwoDOrientation(renderer, study_.imageNode->image()->geometry(),
                         viewing_.twoDOrientation());
    // A turned plane keeps the one slice it had, so nothing told the view: ask for its paint,
    // which reslices.
    rendering_.requestUpdate(&axial);
    return true;
}

void DisplayController::apply2DOrientation() {
    // Without an oriented image the badges and the status line keep their texts.
    if (!orient2DView()) return;
    const TwoDOrientationFlags& flags = viewing_.twoDOrientation();
    const TwoDOrientationTexts texts = TwoDOrientationTextsFor(flags);
    widgets_.header.orientationBadge()->setText(texts.orientation);
    QLabel* badge = widgets_.viewerHeader.modeBadge();
    badge->setText(texts.badge);
    badge->setToolTip(texts.orientation);
    widgets_.status.setText(TwoDOrientationStatusText(flags));
}

void DisplayController::fitViewsToData() {
    if (dataStorage_.empty()) return;
    // The 2D branch uses the bounds only as proof that there is something to show; the MPR branch
    // fits the views to them.
    const auto bounds = dataStorage_.computeBoundingGeometry();
    if (!bounds) return;
    if (viewing_.viewMode() == ViewMode::TwoD) {
        apply2DOrientation();
        // Has to follow apply2DOrientation, which writes the orientation into this same badge and
        // would replace the text.
        widgets_.header.orientationBadge()->setText(QStringLiteral("Fitted to window"));
        return;
    }
    reinitialiseMprViews(*bounds);
}

void DisplayController::reinitialiseMprViews(const img::ImageGeometry& bounds) {
    // Comes before the baseline is captured, which would otherwise record the planes as they were
    // still turned.
    rendering_.initializeViews(bounds, true);
    // The planes stand straight again, so the rotation starts again from them; the guides
    // follow the new planes and cameras.
    if (viewing_.viewMode() == ViewMode::Mpr) mpr_.captureMprOrthogonalBaseline();
    rendering_.requestUpdateSliceViews();
}

void DisplayController::resetViews() {
    if (dataStorage_.empty()) return;
    const auto bounds = dataStorage_.computeBoundingGeometry();
    if (!bounds) return;
    if (viewing_.viewMode() == ViewMode::TwoD) {
        // Derived from the current flags, not from a fresh set. Fitting, by contrast, leaves the
        // flags alone. The mode is already known here, so the check in setTwoDFlags is not needed.
        viewing_.setTwoDOrientation(ResetTwoDOrientation(viewing_.twoDOrientation()));
        apply2DOrientation();
        return;
    }
    reinitialiseMprViews(bounds.value());
    // Reset goes further than fit here: fitViewsToData makes neither of these two calls.
    volumePanel_.leaveFocused3DView();
    volumePanel_.reset3DCamera();
}

}  // namespace velk
