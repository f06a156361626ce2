#include "viewer/overlay/StaticTextCache.h"

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace velk {
namespace {

// More than the overlays show at once; the location lines change with every slice.
constexpr qsizetype kMaxTexts = 48;
constexpr int kFractionSteps = 64;

// A picture's image, blank, on which text is laid out as on the device for a font whose size is
// given in points.
QImage Blank(const StaticTextCache::Key& key, const QPaintDevice* device, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(key.ratio);
    if (device != nullptr) {
        image.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
        image.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
    }
    image.fill(Qt::transparent);
    return image;
}

// The mask in colour, as drawText in that colour would ink it.
QImage Tinted(const QImage& mask, const QColor& colour) {
    QImage tinted = mask;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(), tinted.size()), colour);
    return tinted;
}

// The text in colour at (baseline + fraction) of a new picture, over its halo. Laying text out
// is the dear part, so it is drawn once as a mask of its glyphs' coverage; the halo is that
// mask shifted by the halo's width, in whole device pixels, each way. Where inked, the text
// replaces the halo by its coverage, as drawText in Source mode would, so that over the view
// its glyphs blend with the image as drawText's do.
QImage DrawPicture(const StaticTextCache::Key& key, const QPaintDevice* device,
                   const QPoint& baseline, const QRect& devicePixels) {
    QImage mask = Blank(key, device, devicePixels.size());
    {
        QPainter painter(&mask);
        painter.setFont(key.font);
        painter.setPen(Qt::white);
        painter.drawText((QPointF(baseline) + QPointF(key.fraction) / kFractionSteps) / key.ratio,
                         key.text);
    }
    QImage image = Blank(key, device, devicePixels.size());
    QPainter painter(&image);
    // Whole device pixels, so that the copies need no resampling.
    const double shift = std::max(1.0, std::round(kTextHaloWidth * key.ratio)) / key.ratio;
    const QImage halo = Tinted(mask, kTextHaloColour);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (dx != 0 || dy != 0) {
                painter.drawImage(QPointF(dx, dy) * shift, halo);
            }
        }
    }
    // The halo kept by what the glyphs leave uncovered, plus the pen by their coverage.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.drawImage(QPointF(), mask);
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.drawImage(QPointF(), Tinted(mask, QColor::fromRgba(key.colour)));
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
