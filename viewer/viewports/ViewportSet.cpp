/*
 * Builds the three slice views and the framed 3D panel under one parent, then re-aims the slice
 * views when the viewer changes between MPR and 2D review. The constructor stores each view at its
 * plane's index, and the lookups and slotWidgets() rely on that order. Construction and both
 * configure methods set the cutting direction through CutAlong. Each configure method sets
 * direction, corner text and frame on all three views, so either can follow the other without
 * leftovers from the mode before.
 */
#include "viewer/viewports/ViewportSet.h"

#include "imaging/views/ToolStack.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/viewports/GrabHandCursor.h"
#include "viewer/viewports/MaximiseOnDoubleClickTool.h"
#include "viewer/viewports/MprViewProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>

#include <vtkRenderer.h>

#include <memory>
#include <utility>

namespace velk {

namespace {

// The panel's frame and, for the panel's tool buttons and combo boxes, the look of its header.
constexpr const char* kVolumeFrameStyle =
    "QFrame#volume3DPanel { background: #061426; border: 1px solid #1D4F7A; border-radius: "
    "10px; }QLabel { color: #DCEEFF; background: transparent; border: none; }QToolButton { "
    "background:#102F4E; color:#E7F5FF; border:1px solid #2C587C; border-radius:6px; "
    "padding:4px 7px; font-size:9px; font-weight:700; }QToolButton:hover { "
    "background:#164064; border-color:#58CDE6; }QToolButton:checked { background:#00AFCF; "
    "color:#03263D; border-color:#60E2F7; }QComboBox { background:#102F4E; color:#E7F5FF; "
    "border:1px solid #2C587C; border-radius:6px; padding:3px 6px; font-size:9px; "
    "}QComboBox:disabled, QToolButton:disabled { color:#65829A; border-color:#1D3A52; "
    "background:#0C263E; }";

// Every viewport, the 3D panel too, may shrink to the same size: the grid then shares its room
// by the layout's stretches alone, and the small views of 1+3 come out equal.
constexpr QSize kViewportMinimum(260, 220);
// The 3D picture (or the notice in its place) fits in that, below the panel's two rows of
// controls.
constexpr QSize kVolumePictureMinimum(200, 120);

// The direction is set before update(), so that the update already runs with the new one.
void CutAlong(img::SliceViewWidget& view, img::ViewDirection direction) {
    img::SliceNavigator& navigator = view.sliceNavigationController();
    navigator.setViewDirection(direction);
    navigator.update();
}

}  // namespace

// The rendering manager must exist before this runs, because each view's window is registered with
// it here. Qt parents own the widgets: the class keeps plain pointers and deletes nothing, so the
// pointers are good only as long as the parent keeps its children.
ViewportSet::ViewportSet(QWidget& parent, img::RenderingManager& rendering, bool openGlAvailable,
                         const PlaneCallback& toggleMaximised) {
    for (const MprPlane plane : kMprPlanes) {
        const MprViewProperties& properties = MprViewPropertiesOf(plane);
        auto* view = new img::SliceViewWidget(properties.name, &parent);
        views_[MprPlaneIndex(plane)] = view;
        CutAlong(*view, properties.direction);
        img::SliceView& window = *view->renderWindow();
        window.setCornerText(properties.name);
        window.setGradientBackground(QColor::fromRgbF(0.035, 0.055, 0.075),
                                     QColor::fromRgbF(0.015, 0.025, 0.040));
        window.setFrameColour(properties.decorationColour);
        window.setFrameShown(true);
        view->setMinimumSize(kViewportMinimum);
        rendering.addRenderWindow(&window);
        // The callback is captured by value because toggleMaximised is only a reference to the
        // caller's object, while the tool may call it long after the constructor has returned.
        view->toolStack().setTool(img::ToolLayer::Window,
                                  std::make_shared<MaximiseOnDoubleClickTool>(
                                      [toggleMaximised, plane] { toggleMaximised(plane); }));
    }
    buildVolumeFrame(parent, rendering, openGlAvailable);
}

// raise() reorders a widget among its siblings only, so this works as long as the views share one
// parent.
void ViewportSet::paintLast(MprPlane plane) {
    view(plane).raise();
}

void ViewportSet::buildVolumeFrame(QWidget& parent, img::RenderingManager& rendering,
                                   bool openGlAvailable) {
    volumeFrame_ = new QFrame(&parent);
    // The name must match the QFrame#volume3DPanel selector in kVolumeFrameStyle; otherwise the
    // panel loses its background, border and rounded corners.
    volumeFrame_->setObjectName(QStringLiteral("volume3DPanel"));
    volumeFrame_->setStyleSheet(QString::fromUtf8(kVolumeFrameStyle));
    volumeFrame_->setMinimumSize(kViewportMinimum);
    // The notice shares the panel's cell, over the room the 3D view would take.
    auto* layout = new QGridLayout(volumeFrame_);
    // At the frame's minimum of 260 x 220 these margins leave at most 240 x 207. A picture at its
    // minimum of 200 x 120 then leaves no more than 87 pixels of height for the controls and
    // spacing.
    layout->setContentsMargins(10, 6, 10, 7);
    volumePanel_ = new VolumePanel(openGlAvailable, volumeFrame_);
    layout->addWidget(volumePanel_, 0, 0);
    // The study line is long: cut rather than widen the panel's column of the grid.
    volumePanel_->headerLabel()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The combo boxes give way as well, down to a few characters of their items.
    for (const auto& [combo, width] :
         {std::pair{volumePanel_->presetCombo(), 82}, std::pair{volumePanel_->blendCombo(), 76}}) {
        // With this policy the width hint follows the contents length set next, not the longest
        // item, so a long item name cannot widen the header. The pixel minimum below is the floor
        // the box may shrink to.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(4);
        combo->setMinimumWidth(width);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    volumePanel_->maximiseButton()->setIcon(LoadToolIcon(QStringLiteral("fit")));
    volumePanel_->resetButton()->setIcon(LoadToolIcon(QStringLiteral("reset")));
    for (QToolButton* button : {volumePanel_->maximiseButton(), volumePanel_->resetButton()}) {
        button->setIconSize({15, 15});
        button->setFixedSize(30, 26);
    }
    // A null view means no OpenGL. The branch returns at its end, so the notice below is built
    // only for a panel without a view.
    if (img::VolumeView3D* view = volumePanel_->view()) {
        view->setObjectName(QStringLiteral("3D"));
        view->setMinimumSize(kVolumePictureMinimum);
        GrabHandCursor::install(*view);
        // VTK uses SetBackground for the bottom of the gradient and SetBackground2 for the top;
        // without the gradient turned on, the second colour is ignored.
        view->renderer()->GradientBackgroundOn();
        view->renderer()->SetBackground(0.018, 0.055, 0.102);
        view->renderer()->SetBackground2(0.055, 0.145, 0.235);
        rendering.addRenderWindow(view);
        return;
    }
    auto* notice = new QLabel(QString::fromUtf8(kNoOpenGlText), volumeFrame_);
    notice->setObjectName(QStringLiteral("volume3DUnavailable"));
    notice->setAlignment(Qt::AlignCenter);
    notice->setWordWrap(true);
    // The notice lies over the panel in the same grid cell. Letting mouse events through keeps it
    // from swallowing those meant for the widgets beneath it.
    notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    notice->setMinimumSize(kVolumePictureMinimum);
    // The alignment keeps the label at its own size in the middle of the cell; without it the
    // label would be stretched over the whole panel.
    layout->addWidget(notice, 0, 0, Qt::AlignCenter);
}

// The first three entries are in plane-index order and the frame comes last, so plane and slot
// indices have to agree for the slice views. The frame is returned, not the panel inside it, so
// that placing or hiding the slot takes the notice along.
std::array<QWidget*, 4> ViewportSet::slotWidgets() const {
    return {views_[0], views_[1], views_[2], volumeFrame_};
}

// Names and frames are set again here because configureForTwoD clears them on the coronal and
// sagittal views.
void ViewportSet::configureForMpr() {
    for (const MprPlane plane : kMprPlanes) {
        const MprViewProperties& properties = MprViewPropertiesOf(plane);
        img::SliceViewWidget& v = view(plane);
        CutAlong(v, properties.direction);
        v.renderWindow()->setCornerText(properties.name);
        v.renderWindow()->setFrameShown(true);
    }
}

// Only the axial view departs from its MPR direction. An empty cornerText is shown as it is, so a
// fallback name is up to the caller. Which views are visible is not changed here.
void ViewportSet::configureForTwoD(const QString& cornerText) {
    for (const MprPlane plane : kMprPlanes) {
        img::SliceViewWidget& v = view(plane);
        const bool axial = plane == MprPlane::Axial;
        CutAlong(v, axial ? img::ViewDirection::Original : MprViewPropertiesOf(plane).direction);
        v.renderWindow()->setCornerText(axial ? cornerText : QString());
        v.renderWindow()->setFrameShown(axial);
    }
}

}  // namespace velk
