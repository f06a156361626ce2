#pragma once

#include "imaging/views/RenderingManager.h"
#include "imaging/views/SliceViewWidget.h"
#include "viewer/display/VolumePanel.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/state/ViewportLayout.h"

#include <QFrame>
#include <QWidget>

#include <array>
#include <functional>

namespace velk {

// The four viewports of the workspace, built once: the axial, coronal and sagittal views, each
// with its fixed properties and registered with the rendering manager, and the 3D panel in its
// frame. Without OpenGL the panel has no 3D view, so no GL widget or VTK window is ever
// made, and the frame says so where the view would be. A double click on a view calls
// toggleMaximised with its plane, through the view's Window tool layer.
class ViewportSet {
public:
    using PlaneCallback = std::function<void(MprPlane)>;
    static constexpr const char* kNoOpenGlText =
        "3D view unavailable: this display offers no OpenGL";

    ViewportSet(QWidget& parent, img::RenderingManager& rendering, bool openGlAvailable,
                const PlaneCallback& toggleMaximised);

    img::SliceViewWidget& view(MprPlane plane) const { return *views_[MprPlaneIndex(plane)]; }
    VolumePanel& volumePanel() const { return *volumePanel_; }
    // The widget of each slot, in slot order, for the grid.
    std::array<QWidget*, 4> slotWidgets() const;

    // Puts plane's view above the others, which a window's repaint pass paints last: a slab
    // change reslices the active view on the reslice threads, and the other views paint their
    // slab bands meanwhile. The views never overlap, so nothing else shows of it.
    void paintLast(MprPlane plane);

    // Sets the three views up for MPR: each cuts the input in its own direction, shows its
    // name and its frame.
    void configureForMpr();
    // Sets the views up for a 2D review: the axial view shows the image as stored, named by
    // cornerText with its frame; the other two get their MPR direction without text or frame.
    void configureForTwoD(const QString& cornerText);

private:
    void buildVolumeFrame(QWidget& parent, img::RenderingManager& rendering, bool openGlAvailable);

    std::array<img::SliceViewWidget*, 3> views_{};
    QFrame* volumeFrame_ = nullptr;
    VolumePanel* volumePanel_ = nullptr;
};

}  // namespace velk
