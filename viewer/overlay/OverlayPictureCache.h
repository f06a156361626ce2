#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

#include <functional>

class QPainter;

namespace velk {

// What a translucent widget paints, kept as a picture of the widget's size in the device
// pixels it is painted on, so that a repaint beneath the widget copies the picture instead of
// drawing it all again. Only the parts marked stale are drawn anew.
class OverlayPictureCache {
public:
    // Draws the widget's content on a painter in the widget's pixels.
    using Draw = std::function<void(QPainter& painter)>;

    // Part of the picture, in widget pixels, whose content changed.
    void markStale(const QRegion& region) { stale_ += region; }
    void markAllStale() { allStale_ = true; }

    // Paints rect (widget pixels) of the picture of a widget of size on painter. First what is
    // stale is cleared to transparency and drawn anew by draw, on a painter clipped to it; all
    // of the picture when painter's device has another pixel ratio, or size is another size.
    void paint(QPainter& painter, const QRect& rect, const QSize& size, const Draw& draw);

    // How often the picture was drawn anew, wholly or in part.
    int redrawCount() const { return redrawCount_; }

private:
    QImage picture_;
    QRegion stale_;
    bool allStale_ = true;
    int redrawCount_ = 0;
};

}  // namespace velk
