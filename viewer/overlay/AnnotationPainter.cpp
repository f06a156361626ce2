#include "viewer/overlay/AnnotationPainter.h"

#include "viewer/overlay/CornerTextLayout.h"
#include "viewer/overlay/OrientationCode.h"
#include "viewer/overlay/ScaleBar.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPen>

namespace velk {
namespace {

constexpr double kMargin = 8.0;

QFont BaseFont() {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(12);
    return font;
}

QColor WithAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

void PaintLetters(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                  const QFont& base, StaticTextCache& texts) {
    QFont font = base;
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(WithAlpha(QColor(0xBF, 0xE4, 0xFF), 0.85));
    const CachedTextMetrics metrics(font, painter.device());
    const double w = size.width();
    const double h = size.height();
    DrawOrientationLetter(metrics, painter, texts, model.orientationTop, {w / 2, kMargin},
                          Qt::AlignTop | Qt::AlignHCenter);
    DrawOrientationLetter(metrics, painter, texts, model.orientationBottom, {w / 2, h - kMargin},
                          Qt::AlignBottom | Qt::AlignHCenter);
    DrawOrientationLetter(metrics, painter, texts, model.orientationLeft, {kMargin, h / 2},
                          Qt::AlignLeft | Qt::AlignVCenter);
    DrawOrientationLetter(metrics, painter, texts, model.orientationRight, {w - kMargin, h / 2},
                          Qt::AlignRight | Qt::AlignVCenter);
}

void PaintScaleBar(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                   const CachedTextMetrics& metrics, StaticTextCache& texts) {
    const double length = model.scaleBarLengthPx;
    const double w = size.width();
    if (!(model.scaleBarLengthMm > 0.0) || !(length > 8.0) || !(length < w - 16.0)) {
        return;
    }
    const double y = (size.height() - kMargin) - 2.4 * metrics.height();
    const double x0 = w / 2 - length / 2;
    const double x1 = w / 2 + length / 2;
    const QLineF lines[] = {{x0, y, x1, y}, {x0, y - 4, x0, y + 4}, {x1, y - 4, x1, y + 4}};
    // The bar over its halo, as the texts are, so that it shows on white bone too.
    const QPen pen(WithAlpha(QColor(0xDC, 0xEE, 0xFF), 0.7), 1.4, Qt::SolidLine, Qt::SquareCap,
                   Qt::BevelJoin);
    QPen halo = pen;
    halo.setColor(kTextHaloColour);
    halo.setWidthF(pen.widthF() + 2 * kTextHaloWidth);
    for (const QPen& stroke : {halo, pen}) {
        painter.setPen(stroke);
        painter.drawLines(lines, 3);
    }
    painter.setPen(pen);
    const QString label = ScaleBarLabel(model.scaleBarLengthMm);
    texts.draw(painter, QPointF(w / 2 - metrics.horizontalAdvance(label) / 2, y - 7), label);
}

}  // namespace

void PaintAnnotations(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                      const QRectF& viewLabel, StaticTextCache& texts) {
    // Complete, so that setting it takes nothing more from the painter's device.
    QFont base = BaseFont().resolve(painter.font());
    base.setResolveMask(QFont::AllPropertiesResolved);
    painter.setFont(base);
    painter.setBrush(Qt::NoBrush);
    PaintLetters(painter, model, size, base, texts);

    painter.setFont(base);
    painter.setPen(WithAlpha(QColor(0xDC, 0xEE, 0xFF), 0.7));
    const CachedTextMetrics metrics(base, painter.device());
    for (const PlacedCornerLine& line :
         LayOutCornerLines(metrics, size, viewLabel, model.cornerTexts)) {
        texts.draw(painter, line.baseline, line.text);
    }
    PaintScaleBar(painter, model, size, metrics, texts);
}

void PrepareAnnotationFont(const QPaintDevice* device) {
    QFontMetricsF(BaseFont(), device).horizontalAdvance(QStringLiteral("Im: 0/0 Loc: 0.0 mm"));
}

QRectF CornerTextBounds(const QPaintDevice* device, const QSizeF& size, const QRectF& viewLabel,
                        int corner, const QString& text) {
    return CornerBlockBounds(CachedTextMetrics(BaseFont(), device), size, viewLabel, corner, text);
}

void DrawOrientationLetter(const CachedTextMetrics& metrics, QPainter& painter,
                           StaticTextCache& texts, int code, const QPointF& anchor,
                           Qt::Alignment alignment) {
    const QString letter = OrientationLetter(code);
    if (letter.isEmpty()) {
        return;
    }
    const double advance = metrics.horizontalAdvance(letter);
    double x = anchor.x();
    if (alignment.testFlag(Qt::AlignHCenter)) {
        x -= advance / 2;
    } else if (alignment.testFlag(Qt::AlignRight)) {
        x -= advance;
    }
    double y = anchor.y() + metrics.ascent();
    if (alignment.testFlag(Qt::AlignVCenter)) {
        y = anchor.y() + metrics.ascent() - metrics.height() / 2;
    } else if (alignment.testFlag(Qt::AlignBottom)) {
        y = anchor.y() - metrics.descent();
    }
    texts.draw(painter, QPointF(x, y), letter);
}

}  // namespace velk
