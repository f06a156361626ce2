#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QString>

class QPainter;

namespace velk {

// The dark ring around every overlay text, in widget pixels: the texts are light, and the
// bone and enamel beneath them are white.
inline constexpr double kTextHaloWidth = 1.0;
inline const QColor kTextHaloColour{0x02, 0x08, 0x12};

// Texts laid out and drawn once, with their halo, and then only copied: the overlays paint the
// same corner lines and letters at every repaint. Where a glyph is inked it shows what
// QPainter::drawText paints at that baseline, in the painter's pen over whatever lies beneath;
// around it lies the halo. Each picture is kept per font, pen colour, device pixel ratio and
// place within a device pixel, a bounded number of them. The painter may translate and scale,
// not rotate.
class StaticTextCache {
public:
    // Paints text in the painter's font and pen with its baseline starting at baseline.
    void draw(QPainter& painter, const QPointF& baseline, const QString& text);

    // How often a text was laid out and drawn anew.
    int layoutCount() const { return layoutCount_; }

    struct Key {
        QFont font;
        QString text;
        QRgb colour = 0;
        double ratio = 1.0;
        QPoint fraction;  // of a device pixel, in 64ths

        bool operator==(const Key&) const = default;
    };

private:
    struct Picture {
        QImage image;
        QPoint baseline;  // in the image's device pixels, less the fraction
    };

    QHash<Key, Picture> texts_;
    int layoutCount_ = 0;
};

size_t qHash(const StaticTextCache::Key& key, size_t seed = 0);

}  // namespace velk
