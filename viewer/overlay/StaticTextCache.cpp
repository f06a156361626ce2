#include "viewer/overlay/StaticTextCache.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace velk {
namespace {

// More than the overlays show at once; the location lines change with every slice.
constexpr qsizetype kMaxTexts = 48;
constexpr int kFractionSteps = 64;

// The text in colour at (baseline + fraction) of a new picture, over its halo drawn as the
// text shifted by the halo's width each way. The text replaces the halo where it is inked, so
// that over the view its glyphs blend with the image as drawText's do.
QImage DrawPicture(const StaticTextCache::Key& key, const QPaintDevice* device,
                   const QPoint& baseline, const QRect& devicePixels) {
    QImage image(devicePixels.size(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.ratio);
    if (device != nullptr) {
        // The same layout as on the device, for a font whose size is given in points.
        image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(key.font);
    const QPointF at = (QPointF(baseline) + QPointF(key.fraction) / kFractionSteps) / key.ratio;
    painter.setPen(kTextHaloColour);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx != 0 || dy != 0) {
                painter.drawText(at + QPointF(dx, dy) * kTextHaloWidth, key.text);
            }
        }
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(QColor::fromRgba(key.colour));
    painter.drawText(at, key.text);
    return image;
}

}  // namespace

size_t qHash(const StaticTextCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.font, key.text, key.colour, key.ratio, key.fraction.x(),
                      key.fraction.y());
}

void StaticTextCache::draw(QPainter& painter, const QPointF& baseline, const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    const QTransform toDevice = painter.deviceTransform();
    const QPointF onDevice = toDevice.map(baseline);
    const QPoint whole(static_cast<int>(std::floor(onDevice.x())),
                       static_cast<int>(std::floor(onDevice.y())));
    const QPointF rest = onDevice - QPointF(whole);
    const double ratio = painter.device()->devicePixelRatio();
    const Key key{painter.font(), text, painter.pen().color().rgba(), ratio,
                  QPoint(qRound(rest.x() * kFractionSteps), qRound(rest.y() * kFractionSteps))};
    auto found = texts_.find(key);
    if (found == texts_.end()) {
        if (texts_.size() >= kMaxTexts) {
            texts_.clear();
        }
        // The glyphs' extent about their baseline, with room for the halo and antialiasing.
        const QFontMetricsF metrics(key.font, painter.device());
        const double pad = kTextHaloWidth + 2.0;
        const QRectF extent = metrics.boundingRect(text)
                                  .united(QRectF(0, -metrics.ascent(),
                                                 metrics.horizontalAdvance(text), metrics.height()))
                                  .adjusted(-pad, -pad, pad, pad);
        const QRect pixels(QPoint(static_cast<int>(std::floor(extent.left() * ratio)),
                                  static_cast<int>(std::floor(extent.top() * ratio))),
                           QPoint(static_cast<int>(std::ceil(extent.right() * ratio)),
                                  static_cast<int>(std::ceil(extent.bottom() * ratio))));
        const QPoint inPicture = -pixels.topLeft();
        found =
            texts_.insert(key, {DrawPicture(key, painter.device(), inPicture, pixels), inPicture});
        ++layoutCount_;
    }
    // Whole device pixels apart from where drawText would draw, the copy needs no resampling.
    const QPointF topLeft = toDevice.inverted().map(QPointF(whole - found->baseline));
    painter.drawImage(topLeft, found->image);
}

}  // namespace velk
