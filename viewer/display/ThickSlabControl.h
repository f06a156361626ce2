#pragma once

#include "imaging/views/SliceRenderer.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"
#include "viewer/state/ViewMode.h"

#include <QString>

namespace velk {

// The slices a slab of n half-slices covers: the user-facing thickness, always odd.
constexpr int SlabSliceCount(int halfSlices) {
    return 2 * halfSlices + 1;
}

// The reslice method a plane's view renders with: the slab's method while the slab is on in
// the MPR views and the plane takes at least one slice on each side; 0 (a single slice)
// otherwise. Zero half-slices is the single slice, never the three slices the plane node's
// count of at least 1 would otherwise take in.
std::uint32_t EffectiveSlabMethod(const MprState& state, ViewMode mode, MprPlane plane);

// Writes each existing view's plane node ("reslice.thickslices", its count of at least 1 and
// whether the band shows) and brings that view's picture up to date: only a view whose slab
// changed is resliced, on the reslice threads while the window goes on to repaint, and it
// asks for its repaint itself. Views without a renderer are skipped.
void ApplyThickSlabToViews(const MprState& state, ViewMode mode);

// The "+" / "-" keys: the active plane's half-slices moved by delta and clamped; a result of
// at least one half-slice switches the slab on. Returns whether it switched the slab on.
bool StepSlabThickness(MprState& state, int delta);

// The thickness spin box: the value made odd within 3..51 and stored as the active plane's
// half-slices. Returns the count the spin box should show. It never switches the slab on.
int SetSlabThicknessFromSpinBox(MprState& state, int value);

// The slab handle of plane's guide line dragged by distance logical pixels (sign ignored) in
// the view drawn by viewRenderer: one half-slice per slice spacing dragged, below one spacing
// the slab switches off. activeViewRatio is the device pixel ratio of the active view
// (1 when not positive). Returns whether the slab switch changed; nothing changes without a
// renderer, a spacing, the plane's view or a measurable slice distance.
bool AdjustSlabFromDrag(MprState& state, MprPlane plane, double distance,
                        const img::SliceRenderer* viewRenderer, double activeViewRatio);

// "Axial", "Coronal" or "Sagittal".
QString MprPlaneName(MprPlane plane);
// The header's view-state label in the MPR views.
QString ThickSlabLabelText(const MprState& state);
// The status line after the "Thick slab" switch.
QString ThickSlabToggleStatusText(const MprState& state);

}  // namespace velk
