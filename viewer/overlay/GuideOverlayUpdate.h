#pragma once

#include "imaging/core/LevelWindow.h"
#include "imaging/core/Vec3.h"
#include "imaging/views/SliceRenderer.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"
#include "viewer/overlay/GuideOverlayModel.h"
#include "viewer/overlay/OverlayMeasurement.h"
#include "viewer/state/ToolModeTable.h"
#include "viewer/state/ViewMode.h"

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace velk {

class MprGuideOverlay;

// The two planes whose guides a view shows: the axial view shows the coronal (A) and the
// sagittal (B), the coronal view the axial and the sagittal, the sagittal view the axial and
// the coronal.
std::pair<MprPlane, MprPlane> GuidePlanesOf(MprPlane own);
// The colour of a plane's guides: axial "#2D7FF9", coronal "#2ECC71", sagittal "#FF4D4F".
QColor GuideColourOf(MprPlane plane);
// Crosshair and Rotate for those tools, Measure for the measuring tools, PassThrough else.
OverlayInteraction OverlayInteractionFor(ToolMode mode);

// The open study's texts as the top corners show them.
struct OverlayStudyTexts {
    QString patientName;
    QString studyInstanceUid;
    QString modality;
    QString studyDate;
    QString seriesDescription;
};

// What projecting the measurements into one view needs: the view's plane and how far from it
// a measurement still shows (the slab's half-width), and its renderer and pixel ratio.
struct MeasurementProjection {
    img::Vec3 planeOrigin;
    img::Vec3 planeNormal;  // unit
    double toleranceMm = 0.0;
    const img::SliceRenderer& renderer;
    double devicePixelRatio = 1.0;
};
// The committed measurements that show in the view, in their order, then the draft.
using MeasurementProjector =
    std::function<QList<OverlayMeasurement>(const MeasurementProjection& projection)>;

// The workspace state an overlay shows besides the MPR geometry.
struct GuideOverlayInputs {
    MprPlane plane = MprPlane::Axial;  // the overlay's own view
    ToolMode toolMode = ToolMode::Crosshair;
    ViewMode viewMode = ViewMode::None;
    bool guideLinesShown = true;
    bool overlaysShown = true;  // corner texts, orientation letters and scale bar
    OverlayStudyTexts study;
    img::LevelWindow levelWindow;
    QString slabMethod;  // the slab method selector's current text
    MeasurementProjector projectMeasurements;
};

// Brings one overlay up to date: it covers its view, shows only in MPR mode with a valid
// crosshair and the three planes present, takes input as its tool mode and the guide lines
// say, and shows the crossing at the crosshair, the guides where the other two planes cut its
// plane, their slab bands, the measurements, orientation letters, corner texts and scale bar;
// it repaints only the part whose pixels changed.
void UpdateViewportOverlay(MprGuideOverlay& overlay, const MprState& state,
                           const GuideOverlayInputs& inputs);

}  // namespace velk
