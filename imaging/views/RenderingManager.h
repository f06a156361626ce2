#pragma once

#include "imaging/core/DataStorage.h"
#include "imaging/core/ImageGeometry.h"
#include "imaging/views/SliceView.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace velk::img {

// The window's render windows and their data. Update requests only mark a view and ask Qt for
// a paint (QWidget::update), which Qt merges, so many requests in one turn of the event loop
// cost one reslice and one paint per view. The 2D views always show the storage's top image
// node and follow its changes themselves, so a change of the storage costs only the views it
// touches what it needs (a new picture, new colours or nothing).
class RenderingManager : public QObject {
    Q_OBJECT
public:
    explicit RenderingManager(DataStorage& storage, QObject* parent = nullptr);
    RenderingManager(const RenderingManager&) = delete;
    RenderingManager& operator=(const RenderingManager&) = delete;

    // A 2D view or any other render window (the 3D view); each is registered once.
    void addRenderWindow(QWidget* window);
    // A 2D view's frame (SliceViewWidget) stands for its render window.
    void requestUpdate(QWidget* window);
    void requestUpdateAll();
    // The 2D views only, for a change that only they draw (the MPR geometry: crosshair, planes,
    // slab); the 3D view follows the changes it draws itself.
    void requestUpdateSliceViews();

    // Gives every 2D view the geometry as input, rebuilds its slices (the middle one shown),
    // fits its camera when asked, and requests an update of all windows.
    void initializeViews(const ImageGeometry& geometry, bool resetCamera = true);
    // The same for one view, with its camera fitted.
    void initializeView(SliceView* view, const ImageGeometry& geometry);

private:
    std::vector<SliceView*> sliceViews() const;
    void showTopImage();

    DataStorage& storage_;
    std::vector<QPointer<QWidget>> windows_;
    Subscription storageSubscription_;
};

}  // namespace velk::img
