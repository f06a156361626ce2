/*
 * Lays out and paints the texts of a view: the corner lines, the four orientation letters and the
 * scale bar with its label. Everything is measured first, and the bottom row is settled in order
 * of priority: the corner lines stay, the letter makes way for them and the bar for both. Painting
 * then works out where the letter and the bar would stand alone and moves them by the shift the
 * layout found. The box and paint functions therefore have to agree on offsets and fonts.
 */
#include "viewer/overlay/AnnotationPainter.h"

#include "viewer/overlay/ClearPlacement.h"
#include "viewer/overlay/CornerTextLayout.h"
#include "viewer/overlay/OrientationCode.h"
#include "viewer/overlay/ScaleBar.h"

#include <QFont>
#include <QLineF>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace velk {
namespace {

constexpr double kMargin = 8.0;
// Between the texts of the bottom row.
constexpr double kRowGap = 4.0;

QFont BaseFont() {
    QFont font(QStringLiteral("Consolas"));
    // Where the named font is not installed, the hint asks for another fixed-width one, so that
    // changing digits do not move the text. The size is in pixels and so does not follow the
    // device's resolution.
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(12);
    return font;
}

QFont LetterFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    return font;
}

QColor WithAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// The limits themselves are excluded: in a view 400 wide, a bar is shown when it is longer than 8
// and shorter than 384 pixels.
bool ScaleBarShown(const GuideOverlayModel& model, double width) {
    const double length = model.scaleBarLengthPx;
    return model.scaleBarLengthMm > 0.0 && length > 8.0 && length < width - 16.0;
}

// Where the bar's line lies before it makes way: y and the two ends.
QLineF ScaleBarLine(const GuideOverlayModel& model, const QSizeF& size,
                    const CachedTextMetrics& metrics) {
    // In a view 300 high with a text height of 15, the line lies at 292 - 36 = 256.
    const double y = (size.height() - kMargin) - 2.4 * metrics.height();
    const double half = model.scaleBarLengthPx / 2;
    return {size.width() / 2 - half, y, size.width() / 2 + half, y};
}

// Covers the bar and its label, whichever is wider, and is empty when the bar is not shown.
QRectF ScaleBarBox(const GuideOverlayModel& model, const QSizeF& size,
                   const CachedTextMetrics& metrics) {
    if (!ScaleBarShown(model, size.width())) {
        return {};
    }
    const QLineF bar = ScaleBarLine(model, size, metrics);
    const double label = metrics.horizontalAdvance(ScaleBarLabel(model.scaleBarLengthMm));
    const double left = std::min(bar.x1(), size.width() / 2 - label / 2);
    const double right = std::max(bar.x2(), size.width() / 2 + label / 2);
    // The label's baseline lies 7 above the line, as in PaintScaleBar(): a line at 256 with an
    // ascent of 12 gives a box from 237 to 262.
    const double top = bar.y1() - 7 - metrics.ascent();
    // The ticks reach 4 below the line, their pen and its halo a little further.
    return {left, top, right - left, bar.y1() + 6 - top};
}

QRectF BottomLetterBox(const GuideOverlayModel& model, const QSizeF& size,
                       const CachedTextMetrics& metrics) {
    const QString letter = OrientationLetter(model.orientationBottom);
    if (letter.isEmpty()) {
        return {};
    }
    const double advance = metrics.horizontalAdvance(letter);
    // The same baseline that DrawOrientationLetter() finds for bottom alignment; if the two
    // differed, the letter would be painted beside the space kept clear for it.
    const double baseline = size.height() - kMargin - metrics.descent();
    return {size.width() / 2 - advance / 2, baseline - metrics.ascent(), advance, metrics.height()};
}

BottomRowBoxes PlaceBottomRow(const CachedTextMetrics& base, const CachedTextMetrics& letters,
                              const GuideOverlayModel& model, const QSizeF& size,
                              const std::vector<PlacedCornerLine>& lines) {
    BottomRowBoxes row;
    for (const PlacedCornerLine& line : lines) {
        // Only the lines of corners 2 and up belong to the bottom row.
        if (line.corner >= 2) row.cornerLines.push_back(line.box);
    }
    std::vector<QRectF> taken = row.cornerLines;
    const QRectF letter = BottomLetterBox(model, size, letters);
    if (!letter.isEmpty()) {
        row.letter = PlaceClearOf(letter, taken, size.width(), kRowGap);
        // From here on the letter is an obstacle for the bar as well.
        taken.push_back(row.letter);
    }
    const QRectF bar = ScaleBarBox(model, size, base);
    if (!bar.isEmpty()) {
        row.scaleBar = PlaceClearOf(bar, taken, size.width(), kRowGap);
    }
    return row;
}

// The painter must already hold the font that metrics was made from, since the letters are aligned
// by its measurements.
void PaintLetters(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                  const CachedTextMetrics& metrics, const QPointF& bottomShift,
                  StaticTextCache& texts) {
    painter.setPen(WithAlpha(QColor(0xBF, 0xE4, 0xFF), 0.85));
    const double w = size.width();
    const double h = size.height();
    DrawOrientationLetter(metrics, painter, texts, model.orientationTop, {w / 2, kMargin},
                          Qt::AlignTop | Qt::AlignHCenter);
    // Only this letter is shifted, because it shares its row with the corner lines and the scale
    // bar.
    DrawOrientationLetter(metrics, painter, texts, model.orientationBottom,
                          QPointF(w / 2, h - kMargin) + bottomShift,
                          Qt::AlignBottom | Qt::AlignHCenter);
    DrawOrientationLetter(metrics, painter, texts, model.orientationLeft, {kMargin, h / 2},
                          Qt::AlignLeft | Qt::AlignVCenter);
    DrawOrientationLetter(metrics, painter, texts, model.orientationRight, {w - kMargin, h / 2},
                          Qt::AlignRight | Qt::AlignVCenter);
}

void PaintScaleBar(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                   const CachedTextMetrics& metrics, const QPointF& shift, StaticTextCache& texts) {
    // The ticks and the label are derived from the moved line, so they shift along with it.
    const QLineF bar = ScaleBarLine(model, size, metrics).translated(shift);
    const double y = bar.y1();
    const QLineF lines[] = {
        bar, {bar.x1(), y - 4, bar.x1(), y + 4}, {bar.x2(), y - 4, bar.x2(), y + 4}};
    // The bar over its halo, as the texts are, so that it shows on white bone too.
    const QPen pen(WithAlpha(QColor(0xDC, 0xEE, 0xFF), 0.7), 1.4, Qt::SolidLine, Qt::SquareCap,
                   Qt::BevelJoin);
    QPen halo = pen;
    halo.setColor(kTextHaloColour);
    // Twice the halo width, so that it shows by one halo width on either side of the line.
    halo.setWidthF(pen.widthF() + 2 * kTextHaloWidth);
    // All three halos go down before the lines; otherwise a tick's halo would cover part of the
    // bar.
    for (const QPen& stroke : {halo, pen}) {
        painter.setPen(stroke);
        painter.drawLines(lines, 3);
    }
    painter.setPen(pen);
    const QString label = ScaleBarLabel(model.scaleBarLengthMm);
    const double middle = (bar.x1() + bar.x2()) / 2;
    texts.draw(painter, QPointF(middle - metrics.horizontalAdvance(label) / 2, y - 7), label);
}

}  // namespace

void PaintAnnotations(QPainter& painter, const GuideOverlayModel& model, const QSizeF& size,
                      const QRectF& viewLabel, StaticTextCache& texts) {
    // Complete, so that setting it takes nothing more from the painter's device.
    QFont base = BaseFont().resolve(painter.font());
    base.setResolveMask(QFont::AllPropertiesResolved);
    const QFont letterFont = LetterFont(base);
    const CachedTextMetrics metrics(base, painter.device());
    const std::vector<PlacedCornerLine> lines =
        LayOutCornerLines(metrics, size, viewLabel, model.cornerTexts);
    const CachedTextMetrics letterMetrics(letterFont, painter.device());
    const BottomRowBoxes row = PlaceBottomRow(metrics, letterMetrics, model, size, lines);
    // How far the layout moved an item from where it would stand alone: a left edge of 195 placed
    // at 210 gives 15 to the right. An absent item gives no shift.
    const auto shift = [](const QRectF& placed, const QRectF& alone) {
        return placed.isEmpty() ? QPointF() : placed.topLeft() - alone.topLeft();
    };
    // The painter keeps the font, pen and brush set from here on, so a caller that needs its own
    // afterwards has to save them.
    painter.setBrush(Qt::NoBrush);
    painter.setFont(letterFont);
    PaintLetters(painter, model, size, letterMetrics,
                 shift(row.letter, BottomLetterBox(model, size, letterMetrics)), texts);

    painter.setFont(base);
    painter.setPen(WithAlpha(QColor(0xDC, 0xEE, 0xFF), 0.7));
    for (const PlacedCornerLine& line : lines) {
        texts.draw(painter, line.baseline, line.text);
    }
    if (!row.scaleBar.isEmpty()) {
        PaintScaleBar(painter, model, size, metrics,
                      shift(row.scaleBar, ScaleBarBox(model, size, metrics)), texts);
    }
}

// Runs the same placement as painting does but needs only a device, so the row's boxes can be had
// without drawing.
BottomRowBoxes LayOutBottomRow(const QPaintDevice* device, const GuideOverlayModel& model,
                               const QSizeF& size, const QRectF& viewLabel) {
    const QFont base = BaseFont();
    const CachedTextMetrics metrics(base, device);
    return PlaceBottomRow(metrics, CachedTextMetrics(LetterFont(base), device), model, size,
                          LayOutCornerLines(metrics, size, viewLabel, model.cornerTexts));
}

void PrepareAnnotationFont(const QPaintDevice* device) {
    // The width is thrown away: measuring makes Qt load the font, which the first paint would
    // otherwise have to wait for.
    QFontMetricsF(BaseFont(), device).horizontalAdvance(QStringLiteral("Im: 0/0 Loc: 0.0 mm"));
}

QRectF CornerTextBounds(const QPaintDevice* device, const QSizeF& size, const QRectF& viewLabel,
                        int corner, const QString& text) {
    // The corner texts are painted in this font too; bounds measured in another would not fit
    // them.
    return CornerBlockBounds(CachedTextMetrics(BaseFont(), device), size, viewLabel, corner, text);
}

// Turns an anchor on the letter's box into the left end of its baseline. With bottom and centre
// alignment, anchor (200, 292), advance 10 and descent 4 give (195, 288). Without a matching flag
// the anchor is the left or top edge.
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
        // Centres the letter's box, not its baseline: anchor 150, ascent 14 and height 18 put the
        // baseline at 155.
        y = anchor.y() + metrics.ascent() - metrics.height() / 2;
    } else if (alignment.testFlag(Qt::AlignBottom)) {
        y = anchor.y() - metrics.descent();
    }
    texts.draw(painter, QPointF(x, y), letter);
}

}  // namespace velk
