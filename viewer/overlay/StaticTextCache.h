#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include <utility>

class QPainter;

namespace velk {

// Texts laid out once and painted again without shaping them anew: the overlays paint the
// same corner lines and letters at every repaint. What it paints is what QPainter::drawText
// paints at that baseline. It keeps each text per font, since an overlay paints its letters
// and its corner lines in two fonts, and a bounded number of them.
class StaticTextCache {
public:
    // Paints text in the painter's font and pen with its baseline starting at baseline.
    void draw(QPainter& painter, const QPointF& baseline, const QString& text);

    // How often a text was laid out anew.
    int layoutCount() const { return layoutCount_; }

private:
    QHash<std::pair<QFont, QString>, QStaticText> texts_;
    int layoutCount_ = 0;
};

}  // namespace velk
