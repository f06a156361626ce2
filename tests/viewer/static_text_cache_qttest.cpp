/*
 * Compares text painted through StaticTextCache with reference images, pixel by pixel. Painted
 * gives both sides the same canvas, pen and font, so a difference can come only from the drawing
 * call. The first two tests look at the glyphs and the halo at device pixel ratios 1 and 2; the
 * last two compare a cache that has been in use with a fresh one. The layout count shows whether a
 * repeated text was laid out again.
 */
#include "viewer/overlay/StaticTextCache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace velk {
namespace {

QFont OverlayFont(int pixels, bool bold) {
    // If the family is not installed, the style hint asks for another fixed-width font. The size
    // is in pixels, so it does not follow the screen's DPI.
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(pixels);
    if (bold) font.setWeight(QFont::Bold);
    return font;
}

QImage Painted(double ratio, const QFont& font, const std::function<void(QPainter&)>& paint,
               const QColor& background = Qt::transparent) {
    // The canvas is 240 x 120 logical pixels, or 480 x 240 real ones at ratio 2. The ratio is set
    // before the painter is opened, so the callers' baselines stay in logical pixels.
    QImage image(QSize(240, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    QColor colour(0xDC, 0xEE, 0xFF);
    colour.setAlphaF(0.7);
    painter.setPen(colour);
    paint(painter);
    return image;
}

QRect InkedPixels(const QImage& image) {
    // Starts as a null rectangle, which a union ignores; an image without ink returns it as it is.
    QRect inked;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) inked |= QRect(x, y, 1, 1);
        }
    }
    return inked;
}

// A glyph's nearly covered pixels take a trace of the halo beneath: a step or two of alpha.
int LargestDifference(QRgb a, QRgb b) {
    int largest = 0;
    // One 8-bit channel per shift, blue, green, red and alpha, so the result is the worst channel
    // and not a sum.
    for (const int shift : {0, 8, 16, 24}) {
        largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    }
    return largest;
}

struct Placed {
    QString text;
    QPointF baseline;
};
// Most baselines are fractional on purpose, as glyphs placed between pixels show a rounding
// difference that whole coordinates would hide.
const Placed kPlaced[] = {{"W: 1800  L: 400", {8, 20}},
                          {"Thk: 3.8 mm (5)", {8.3, 61.45}},
                          {"(12.5, -3.4, 5.6) mm", {17.77, 101.13}},
                          {"R", {120.5, 14.2}}};

TEST(StaticTextCache, InksItsGlyphsWhereDrawTextDoesAtTheSameBaseline) {
    StaticTextCache cache;
    // Counts the pixels that were really compared; without it the test would pass even if no pixel
    // met the alpha limit below.
    int inside = 0;
    for (const double ratio : {1.0, 2.0}) {
        for (const QFont& font : {OverlayFont(12, false), OverlayFont(15, true)}) {
            for (const Placed& c : kPlaced) {
                SCOPED_TRACE(c.text.toStdString() + " at ratio " + std::to_string(ratio));
                const QImage plain =
                    Painted(ratio, font, [&](QPainter& p) { p.drawText(c.baseline, c.text); });
                // Twice: laid out, then from the cache.
                for (int pass = 0; pass < 2; ++pass) {
                    const QImage cached = Painted(
                        ratio, font, [&](QPainter& p) { cache.draw(p, c.baseline, c.text); });
                    for (int y = 0; y < plain.height(); ++y) {
                        for (int x = 0; x < plain.width(); ++x) {
                            // Wholly inside a glyph: the pen's alpha of 0.7.
                            if (qAlpha(plain.pixel(x, y)) < 178) continue;
                            ++inside;
                            ASSERT_LE(LargestDifference(cached.pixel(x, y), plain.pixel(x, y)), 2)
                                << x << "," << y;
                        }
                    }
                    // The halo reaches its width past the glyphs' antialiased edges, no further.
                    const int reach = static_cast<int>(std::ceil(kTextHaloWidth * ratio)) + 1;
                    // This bounds the halo from outside only, so a missing halo would pass here;
                    // the test on white covers that.
                    EXPECT_TRUE(InkedPixels(plain)
                                    .adjusted(-reach, -reach, reach, reach)
                                    .contains(InkedPixels(cached)));
                }
            }
        }
    }
    // A thin stem between two pixels covers neither wholly; the others' glyphs have insides.
    EXPECT_GT(inside, 200);
    // 2 ratios x 2 fonts x 4 texts = 16. The second pass adds none, and the same text at another
    // ratio or in another font has a layout of its own.
    EXPECT_EQ(cache.layoutCount(), 16);
}

TEST(StaticTextCache, RingsItsGlyphsWithADarkHaloThatShowsOnWhite) {
    for (const double ratio : {1.0, 2.0}) {
        for (const Placed& c : kPlaced) {
            SCOPED_TRACE(c.text.toStdString() + " at ratio " + std::to_string(ratio));
            StaticTextCache cache;
            const QImage onWhite = Painted(
                ratio, OverlayFont(12, false),
                [&](QPainter& p) { cache.draw(p, c.baseline, c.text); }, Qt::white);
            int dark = 0;
            for (int y = 0; y < onWhite.height(); ++y) {
                for (int x = 0; x < onWhite.width(); ++x) {
                    // The pen is a light blue and stays light when blended with white, so pixels
                    // this dark come from the halo.
                    dark += qGray(onWhite.pixel(x, y)) < 64 ? 1 : 0;
                }
            }
            // The least count grows with the area of a pixel and the number of visible characters:
            // "R" needs more than 10 dark pixels at ratio 1 and more than 40 at ratio 2.
            EXPECT_GT(dark, 10 * ratio * ratio * QString(c.text).remove(QLatin1Char(' ')).size());
        }
    }
}

TEST(StaticTextCache, KeepsTheLayoutsOfTwoFontsPaintedInTurn) {
    // As an overlay paints: a letter in its bold font, then corner lines in its plain one.
    StaticTextCache cache;
    const QFont letters = OverlayFont(15, true);
    const QFont lines = OverlayFont(12, false);
    const auto paintBoth = [&](QPainter& p, StaticTextCache& texts) {
        p.setFont(letters);
        texts.draw(p, {120, 16}, "A");
        p.setFont(lines);
        for (const QString& line : {QStringLiteral("Im: 12/80"), QStringLiteral("Loc: 3.5 mm")}) {
            texts.draw(p, {8, 60}, line);
        }
    };
    // A separate cache paints the reference, so the first pass below still starts with an empty
    // one.
    StaticTextCache fresh;
    const QImage expected = Painted(1.0, lines, [&](QPainter& p) { paintBoth(p, fresh); });
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Painted(1.0, lines, [&](QPainter& p) { paintBoth(p, cache); }), expected);
        // One letter and two lines make three layouts, and the count must hold over all passes: a
        // change of font may not discard what the other font laid out.
        EXPECT_EQ(cache.layoutCount(), 3);
    }
}

TEST(StaticTextCache, KeepsPaintingRightPastItsBound) {
    StaticTextCache cache;
    const QFont font = OverlayFont(12, false);
    // The values run from 0.0 to 83.3 in steps of 0.7, so all 120 texts differ and none can be
    // served from an earlier layout.
    for (int n = 0; n < 120; ++n) {
        const QString text = QStringLiteral("Loc: %1 mm").arg(n * 0.7, 0, 'f', 1);
        // Holds a single text, so its image cannot be affected by entries that were dropped or
        // replaced.
        StaticTextCache fresh;
        const QImage expected =
            Painted(1.0, font, [&](QPainter& p) { fresh.draw(p, QPointF(8, 40), text); });
        ASSERT_EQ(Painted(1.0, font, [&](QPainter& p) { cache.draw(p, QPointF(8, 40), text); }),
                  expected)
            << n;
    }
}

}  // namespace
}  // namespace velk
