#pragma once

#include "imaging/core/Vec2.h"
#include "imaging/core/Vec3.h"
#include "imaging/views/SliceRenderer.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace velk::img {

// The render window of one 2D view: it paints its renderer's picture over a gradient, with a
// coloured frame and a corner label. Display coordinates are device pixels, origin bottom-left,
// y up. The picture is brought up to date only at a paint, so a burst of changes costs one
// reslice; the renderer asks for that paint when its slice, slab or image changes, callers
// with requestUpdate() after a change of camera.
class SliceView : public QWidget {
    Q_OBJECT
public:
    explicit SliceView(QWidget* parent = nullptr);

    SliceRenderer& renderer() { return renderer_; }
    const SliceRenderer& renderer() const { return renderer_; }

    // The widget's device pixel ratio, 1 when it reports none.
    double displayRatio() const;
    Vec2 widgetToDisplay(const QPointF& widget) const;
    QPointF displayToWidget(const Vec2& display) const;
    Vec3 widgetToWorld(const QPointF& widget) const;
    QPointF worldToWidget(const Vec3& world) const;

    void setGradientBackground(const QColor& upper, const QColor& lower);
    void setFrameColour(const QColor& colour);
    void setFrameShown(bool shown);
    void setCornerText(const QString& text);
    const QString& cornerText() const { return cornerText_; }
    // Where the corner label lies in the view's widget pixels; empty without a text. Whatever
    // is laid over the view keeps clear of it.
    QRectF cornerTextRect() const;

    // Fits the camera to the current plane, at the view's size now and at each new size until
    // the camera is moved.
    void resetCamera();
    // The picture brought up to date at the next paint: a reslice, or a recolour of the values
    // the renderer keeps when they were sampled for the same plane, camera, size and slab, or
    // nothing when the view would show what it shows.
    void requestUpdate();
    // How many pictures the view has resliced and how many it has only recoloured, so that
    // callers can see updates coalesce and colour changes skip the reslice.
    int resliceCount() const { return renderer_.resliceCount(); }
    int recolourCount() const { return renderer_.recolourCount(); }

public slots:
    // The view's own reset action: asks its owner to re-initialise the views on all data.
    void resetView();

signals:
    void resetViewRequested();
    // The view took a new size, and its camera with it: points map to the new size from now.
    void viewportResized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Gives the camera the widget's size in device pixels.
    void syncViewport();
    // The gradient at the widget's size in device pixels, drawn again only after a change of
    // size or colours: a paint copies it instead of filling the gradient anew.
    const QImage& background();

    SliceRenderer renderer_;
    Subscription staleSubscription_;
    QColor upper_{9, 14, 19};
    QColor lower_{4, 6, 10};
    QImage background_;
    QColor frameColour_{Qt::white};
    bool frameShown_ = false;
    QString cornerText_;
    mutable std::optional<QRectF> cornerTextRect_;
};

}  // namespace velk::img
