#pragma once

#include "viewer/overlay/GuideOverlayModel.h"
#include "viewer/overlay/GuideOverlayTool.h"
#include "viewer/overlay/OverlayPictureCache.h"
#include "viewer/overlay/StaticTextCache.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace velk::img {
class SliceViewWidget;
}

namespace velk {

// The translucent layer over one MPR view that draws its guides, slab bands, handles, crossing
// point, corner annotations, scale bar and out-of-volume flash from its model. It only paints:
// it is transparent for the mouse, and its input arrives through its tool, which it puts on
// the Overlay layer of its view's tool stack. It covers its view and follows its size. It keeps
// what it drew as a picture and draws anew only what changed since, so that a new picture of
// the view below, which Qt repaints the overlay over, only copies it.
class MprGuideOverlay : public QWidget {
public:
    // Created hidden, as a child of view.
    explicit MprGuideOverlay(img::SliceViewWidget& view);

    img::SliceViewWidget& view() const;
    GuideOverlayTool& tool() const { return *tool_; }

    // Whoever changes the model asks for a repaint with update(); Qt merges them.
    const GuideOverlayModel& model() const { return model_; }
    GuideOverlayModel& model() { return model_; }

    // Shows the yellow frame at full strength and lets it fade out: 0.2 less every 40 ms.
    void flash();
    // One fading step of the flash; the last one sets the opacity to 0 and stops the timer.
    void fadeFlash();

    // Counts the model's refreshes from the states: a gesture refreshes each overlay once.
    void noteModelRefreshed() { ++modelRefreshCount_; }
    int modelRefreshCount() const { return modelRefreshCount_; }

    // How often the kept picture was drawn anew, wholly or in part.
    int pictureRedrawCount() const { return picture_.redrawCount(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A new font, the widget's own or one it inherits, draws the whole picture anew.
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void draw(QPainter& painter, const QRectF& viewLabel);

    GuideOverlayModel model_;
    int modelRefreshCount_ = 0;
    StaticTextCache texts_;
    OverlayPictureCache picture_;
    // What the kept picture shows: the model it was drawn from and the view's label then.
    GuideOverlayModel drawnModel_;
    QRectF drawnViewLabel_;
    std::shared_ptr<GuideOverlayTool> tool_;
    QTimer* flashTimer_ = nullptr;
};

}  // namespace velk
