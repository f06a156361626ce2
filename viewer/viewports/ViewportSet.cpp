#include "viewer/viewports/ViewportSet.h"

#include "imaging/views/ToolStack.h"
#include "imaging/volume3d/VolumeView3D.h"
#include "viewer/viewports/MaximiseOnDoubleClickTool.h"
#include "viewer/viewports/MprViewProperties.h"

#include <memory>

namespace velk {

namespace {

void CutAlong(img::SliceViewWidget& view, img::ViewDirection direction) {
    img::SliceNavigator& navigator = view.sliceNavigationController();
    navigator.setViewDirection(direction);
    navigator.update();
}

}  // namespace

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
        view->setMinimumSize(260, 220);
        rendering.addRenderWindow(&window);
        view->toolStack().setTool(img::ToolLayer::Window,
                                  std::make_shared<MaximiseOnDoubleClickTool>(
                                      [toggleMaximised, plane] { toggleMaximised(plane); }));
    }
    volumePanel_ = new Volume3DPanel(openGlAvailable, &parent);
    if (volumePanel_->hasView()) rendering.addRenderWindow(volumePanel_->view());
}

std::array<QWidget*, 4> ViewportSet::slotWidgets() const {
    return {views_[0], views_[1], views_[2], volumePanel_};
}

void ViewportSet::configureForMpr() {
    for (const MprPlane plane : kMprPlanes) {
        const MprViewProperties& properties = MprViewPropertiesOf(plane);
        img::SliceViewWidget& v = view(plane);
        CutAlong(v, properties.direction);
        v.renderWindow()->setCornerText(properties.name);
        v.renderWindow()->setFrameShown(true);
    }
}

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
