/*
 * Keeps a list of registered windows and passes them paint requests, new geometry and the
 * storage's top image node. The list holds weak pointers, so a destroyed window stays in it as a
 * null entry that each pass skips. The 2D views are picked out of it afresh for every operation
 * that concerns only them.
 */
#include "imaging/views/RenderingManager.h"

#include "imaging/core/LevelWindowManager.h"
#include "imaging/views/SliceViewWidget.h"

#include <algorithm>

namespace velk::img {

// No window is registered yet, so nothing is shown here. The callback ignores what changed and
// looks the top node up again on every event.
RenderingManager::RenderingManager(DataStorage& storage, QObject* parent)
    : QObject(parent),
      storage_(storage),
      storageSubscription_(storage_.subscribe(
          [this](StorageEvent, DataNode&, const NodeChange&) { showTopImage(); })) {}

void RenderingManager::addRenderWindow(QWidget* window) {
    if (window == nullptr ||
        std::find(windows_.begin(), windows_.end(), window) != windows_.end()) {
        return;
    }
    windows_.emplace_back(window);
    // Storage events reach only the views listed at the time, so a view added later gets the
    // current top node here.
    showTopImage();
    requestUpdate(window);
}

void RenderingManager::requestUpdate(QWidget* window) {
    // A request for a view's frame means its picture: a repaint of the frame alone would paint
    // the picture it already shows.
    if (auto* frame = qobject_cast<SliceViewWidget*>(window)) {
        window = frame->renderWindow();
    }
    // A null window fails both casts and the check below, so entries of destroyed windows do
    // nothing.
    if (auto* view = qobject_cast<SliceView*>(window)) {
        view->requestUpdate();
    } else if (window != nullptr) {
        window->update();
    }
}

void RenderingManager::requestUpdateAll() {
    for (const QPointer<QWidget>& window : windows_) {
        requestUpdate(window);
    }
}

void RenderingManager::requestUpdateSliceViews() {
    for (SliceView* view : sliceViews()) {
        view->requestUpdate();
    }
}

void RenderingManager::initializeViews(const ImageGeometry& geometry, bool resetCamera) {
    for (SliceView* view : sliceViews()) {
        SliceNavigator& navigator = view->renderer().navigator();
        navigator.setInputGeometry(geometry);
        // Rebuilds the slices from the input geometry, which therefore has to be set first.
        navigator.update();
        if (resetCamera) {
            view->resetCamera();
        }
    }
    requestUpdateAll();
}

void RenderingManager::initializeView(SliceView* view, const ImageGeometry& geometry) {
    if (view == nullptr) {
        return;
    }
    SliceNavigator& navigator = view->renderer().navigator();
    navigator.setInputGeometry(geometry);
    navigator.update();
    view->resetCamera();
}

std::vector<SliceView*> RenderingManager::sliceViews() const {
    std::vector<SliceView*> views;
    for (const QPointer<QWidget>& window : windows_) {
        // The raw pointers returned do not turn null when a view is destroyed, so use them at once
        // and don't store them.
        if (auto* view = qobject_cast<SliceView*>(window.data())) {
            views.push_back(view);
        }
    }
    return views;
}

void RenderingManager::showTopImage() {
    const DataNodePtr top = LevelWindowManager::topImageNode(storage_);
    for (SliceView* view : sliceViews()) {
        view->renderer().setImageNode(top);
    }
}

}  // namespace velk::img
