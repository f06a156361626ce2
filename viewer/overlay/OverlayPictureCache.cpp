/*
 * Redraws the stale part of the kept picture, then copies the requested part to the widget's
 * painter.
 */
#include "viewer/overlay/OverlayPictureCache.h"

#include <QPaintDevice>
#include <QPainter>

namespace velk {

void OverlayPictureCache::paint(QPainter& painter, const QRect& rect, const QSize& size,
                                const Draw& draw) {
    const double ratio = painter.device()->devicePixelRatio();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        allStale_ = true;
    }
    const QRect whole(QPoint(0, 0), size);
    const QRegion due = allStale_ ? QRegion(whole) : stale_ & whole;
    // The marks are cleared before drawing, so any made during draw last until the next paint.
    allStale_ = false;
    stale_ = QRegion();
    if (!due.isEmpty()) {
        QPainter onPicture(&picture_);
        onPicture.setClipRegion(due);
        // Source mode replaces the old pixels; blending transparency over them would change
        // nothing. The clip limits the fill to the stale region.
        onPicture.setCompositionMode(QPainter::CompositionMode_Source);
        onPicture.fillRect(due.boundingRect(), Qt::transparent);
        onPicture.setCompositionMode(QPainter::CompositionMode_SourceOver);
        draw(onPicture);
        ++redrawCount_;
    }
    const QRect shown = rect & whole;
    // The source rectangle is in image pixels, hence the ratio.
    painter.drawImage(QRectF(shown), picture_,
                      QRectF(QPointF(shown.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
}

}  // namespace velk
