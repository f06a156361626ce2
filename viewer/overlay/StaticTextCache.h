#pragma once

#include <QFont>
#include <QHash>
#include <QPointF>
#include <QStaticText>
#include <QString>

class QPainter;

namespace velk {

// Texts laid out once and painted again without shaping them anew: the overlays paint the
// same corner lines and letters at every repaint. What it paints is what QPainter::drawText
// paints at that baseline. It keeps the texts of one font, and a bounded number of them.
class StaticTextCache {
public:
    // Paints text in the painter's font and pen with its baseline starting at baseline.
    void draw(QPainter& painter, const QPointF& baseline, const QString& text);

private:
    QFont font_;
    QHash<QString, QStaticText> texts_;
};

}  // namespace velk
