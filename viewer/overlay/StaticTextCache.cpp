#include "viewer/overlay/StaticTextCache.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velk {
namespace {

// More than the overlays show at once; the location lines change with every slice.
constexpr qsizetype kMaxTexts = 48;

}  // namespace

void StaticTextCache::draw(QPainter& painter, const QPointF& baseline, const QString& text) {
    const QFont& font = painter.font();
    const std::pair<QFont, QString> key(font, text);
    auto found = texts_.find(key);
    if (found == texts_.end()) {
        if (texts_.size() >= kMaxTexts) {
            texts_.clear();
        }
        QStaticText laidOut(text);
        laidOut.setTextFormat(Qt::PlainText);
        found = texts_.insert(key, laidOut);
        ++layoutCount_;
    }
    const double ascent = QFontMetricsF(font, painter.device()).ascent();
    painter.drawStaticText(baseline - QPointF(0.0, ascent), *found);
}

}  // namespace velk
