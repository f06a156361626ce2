/*
 * Compares StaticTextCache::draw with QPainter::drawText pixel by pixel. Painted() renders both on
 * equal transparent images with the same font and pen, so a difference can come just from the text
 * drawing. The tests vary pixel ratio, font and baseline, repeat draws to reach cached layouts,
 * and push many texts through one cache.
 */
#include "viewer/overlay/StaticTextCache.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>

namespace velk {
namespace {

QFont OverlayFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(pixels);
    if (bold) font.setWeight(QFont::Bold);
    return font;
}

// The logical size stays 240 by 120, so ratio 2 gives 480 by 240 device pixels and baselines need
// no scaling. The fill is required because a new QImage holds uninitialised pixels.
QImage Painted(double ratio, const QFont& font, const std::function<void(QPainter&)>& paint) {
    QImage image(QSize(240, 120) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    QColor colour(0xDC, 0xEE, 0xFF);
    // With a partly transparent pen, text painted twice by mistake would come out denser and fail
    // the comparison.
    colour.setAlphaF(0.7);
    painter.setPen(colour);
    paint(painter);
    return image;
}

TEST(StaticTextCache, PaintsWhatDrawTextPaintsAtTheSameBaseline) {
    struct Case {
        QString text;
        QPointF baseline;
    };
    const Case cases[] = {{"W: 1800  L: 400", {8, 20}},
                          {"Thk: 3.8 mm (5)", {8.3, 61.45}},
                          {"(12.5, -3.4, 5.6) mm", {17.77, 101.13}},
                          {"R", {120.5, 14.2}},
                          {"", {8, 20}}};
    // One cache serves both ratios and both fonts, so a layout wrongly reused after either changes
    // would show up as a wrong image.
    StaticTextCache cache;
    for (const double ratio : {1.0, 2.0}) {
        for (const QFont& font : {OverlayFont(12, false), OverlayFont(15, true)}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(c.text.toStdString() + " at ratio " + std::to_string(ratio));
                const QImage expected =
                    Painted(ratio, font, [&](QPainter& p) { p.drawText(c.baseline, c.text); });
                // Twice: laid out, then from the cache.
                for (int pass = 0; pass < 2; ++pass) {
                    EXPECT_EQ(Painted(ratio, font,
                                      [&](QPainter& p) { cache.draw(p, c.baseline, c.text); }),
                              expected);
                }
            }
        }
    }
}

TEST(StaticTextCache, KeepsTheLayoutsOfTwoFontsPaintedInTurn) {
    // As an overlay paints: a letter in its bold font, then corner lines in its plain one.
    StaticTextCache cache;
    const QFont letters = OverlayFont(15, true);
    const QFont lines = OverlayFont(12, false);
    const auto paintBoth = [&](QPainter& p, bool cached) {
        p.setFont(letters);
        cached ? cache.draw(p, {120, 16}, "A") : p.drawText(QPointF(120, 16), "A");
        p.setFont(lines);
        for (const QString& line : {QStringLiteral("Im: 12/80"), QStringLiteral("Loc: 3.5 mm")}) {
            cached ? cache.draw(p, {8, 60}, line) : p.drawText(QPointF(8, 60), line);
        }
    };
    const QImage expected = Painted(1.0, lines, [&](QPainter& p) { paintBoth(p, false); });
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(Painted(1.0, lines, [&](QPainter& p) { paintBoth(p, true); }), expected);
        // Three layouts are the bold letter and the two plain lines. The count must hold over all
        // passes: switching fonts may neither drop a layout nor add a second copy.
        EXPECT_EQ(cache.layoutCount(), 3);
    }
}

TEST(StaticTextCache, KeepsPaintingRightPastItsBound) {
    StaticTextCache cache;
    const QFont font = OverlayFont(12, false);
    // The values run from 0.0 to 83.3 in steps of 0.7, so all 120 texts differ and each needs a
    // new layout.
    for (int n = 0; n < 120; ++n) {
        const QString text = QStringLiteral("Loc: %1 mm").arg(n * 0.7, 0, 'f', 1);
        const QImage expected =
            Painted(1.0, font, [&](QPainter& p) { p.drawText(QPointF(8, 40), text); });
        ASSERT_EQ(Painted(1.0, font, [&](QPainter& p) { cache.draw(p, QPointF(8, 40), text); }),
                  expected)
            << n;
    }
}

}  // namespace
}  // namespace velk
