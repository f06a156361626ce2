/*
 * Compares CachedTextMetrics with a plain QFontMetricsF for the same font and paint device, which
 * serves as the reference. Repeated questions show that a remembered width equals a fresh one, and
 * a long run of different lines shows that this holds when many texts have passed through.
 */
#include "viewer/overlay/CachedTextMetrics.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

namespace velk {
namespace {

// The monospace hint guides Qt to a similar font where Consolas is not installed. Both sides of a
// comparison use the same QFont, so a substitute does no harm.
QFont Font(int pixelSize, QFont::Weight weight) {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

TEST(CachedTextMetrics, AdvancesAreTheFontsOwnPerFontAndDeviceAndStaySoPastTheBound) {
    QImage plain(8, 8, QImage::Format_ARGB32_Premultiplied);
    QImage dense(8, 8, QImage::Format_ARGB32_Premultiplied);
    // Doubling the vertical resolution gives a second device that differs from the first in
    // nothing else.
    dense.setDotsPerMeterY(dense.dotsPerMeterY() * 2);
    // The last entry is a null string, which must measure like any other text.
    const QString texts[] = {QStringLiteral("Im: 200/400"), QStringLiteral("R"),
                             QStringLiteral("W"), QString()};
    // Two fonts, as the overlays' lines and letters are, on two resolutions, asked twice.
    for (const QFont& font : {Font(12, QFont::Normal), Font(15, QFont::Bold)}) {
        for (const QImage* device : {&plain, &dense}) {
            const QFontMetricsF reference(font, device);
            const CachedTextMetrics cached(font, device);
            for (int round = 0; round < 2; ++round) {
                for (const QString& text : texts) {
                    EXPECT_DOUBLE_EQ(cached.horizontalAdvance(text),
                                     reference.horizontalAdvance(text))
                        << text.toStdString() << " " << font.pixelSize();
                }
            }
            EXPECT_DOUBLE_EQ(cached.height(), reference.height());
        }
    }
    // Lines of every slice measured in turn: the kept ones stay right once the bound clears.
    const QFont font = Font(12, QFont::Normal);
    const CachedTextMetrics cached(font, &plain);
    const QFontMetricsF reference(font, &plain);
    // Produces 600 different lines, with one fixed text asked again after each, so that its width
    // is also checked right after any clearing.
    for (int slice = 0; slice < 600; ++slice) {
        const QString line = QStringLiteral("Im: %1/600").arg(slice);
        ASSERT_DOUBLE_EQ(cached.horizontalAdvance(line), reference.horizontalAdvance(line));
        ASSERT_DOUBLE_EQ(cached.horizontalAdvance(texts[0]), reference.horizontalAdvance(texts[0]));
    }
}

}  // namespace
}  // namespace velk
