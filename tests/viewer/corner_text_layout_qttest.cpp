/*
 * Checks that long lines in the left corners are cut before they reach the text on the right,
 * first on the laid-out boxes and then on painted pixels. Both tests use the same four texts,
 * where corners 0 and 2 are on the left and 1 and 3 on the right.
 */
#include "viewer/overlay/AnnotationPainter.h"
#include "viewer/overlay/CornerTextLayout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

namespace velk {
namespace {

const std::array<QString, 4> kTexts = {
    QStringLiteral("Doe^Jane\n1.2.840.113619.2.55.3.604688119.971.1234567890\nCT  20240105"),
    QStringLiteral("Dental CBCT\nIm: 200/400\nLoc: 12.50 mm"),
    QStringLiteral("Thk: 3.8 mm (5)\nMIP\nW: 1800  L: 400  (inverted grey)"),
    QStringLiteral("(12.3, 45.6, 78.9) mm"),
};

CachedTextMetrics Metrics() {
    QFont font(QStringLiteral("Consolas"));
    // The hint asks for another fixed-width font where Consolas is missing, and the pixel size
    // keeps the measurements independent of screen resolution.
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    font.setPixelSize(12);
    return CachedTextMetrics(font, nullptr);
}

// Judges by where the box starts, so it holds only while a right-hand line is shorter than half
// the width.
bool IsLeftCorner(const PlacedCornerLine& line, double width) {
    return line.box.left() < width / 2;
}

TEST(CornerTextLayout, ALeftLineStopsShortOfTheBlockOnItsRightAndOnlyThen) {
    struct Case {
        std::string name;
        double width;
        int cutLines;
    };
    // 300: the study UID and the level window line run into the right blocks; 1200: nothing
    // does.
    for (const Case& c : {Case{"narrow", 300.0, 2}, Case{"wide", 1200.0, 0}}) {
        SCOPED_TRACE(c.name);
        const QSizeF size(c.width, 240.0);
        const std::vector<PlacedCornerLine> lines =
            LayOutCornerLines(Metrics(), size, QRectF(6, 6, 60, 16), kTexts);
        // The four texts split into 3 + 3 + 3 + 1 = 10 lines, and the layout must place each of
        // them, cut or not.
        QStringList all;
        for (const QString& text : kTexts) all += text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(all.size()));
        int cut = 0;
        for (const PlacedCornerLine& line : lines) {
            EXPECT_GE(line.box.left(), 0.0);
            EXPECT_LE(line.box.right(), c.width);
            // A line found word for word among the sources was not cut; the checks after this are
            // for shortened ones.
            if (all.contains(line.text)) continue;
            ++cut;
            ASSERT_TRUE(line.text.endsWith(QChar(0x2026))) << line.text.toStdString();
            EXPECT_TRUE(IsLeftCorner(line, c.width));
            // Without the ellipsis, the rest must be the beginning of a source line, so text is
            // lost only at the end.
            const QString kept = line.text.chopped(1);
            EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                                    [&](const QString& whole) { return whole.startsWith(kept); }));
        }
        EXPECT_EQ(cut, c.cutLines);
        // Compares each left line with each right one, so an overlap between neighbouring rows or
        // blocks is caught as well.
        for (const PlacedCornerLine& left : lines) {
            if (!IsLeftCorner(left, c.width)) continue;
            for (const PlacedCornerLine& right : lines) {
                if (IsLeftCorner(right, c.width)) continue;
                EXPECT_FALSE(left.box.intersects(right.box))
                    << left.text.toStdString() << " runs into " << right.text.toStdString();
            }
        }
    }
}

// The overlay's annotations on transparency, with only the corners kept.
QImage Painted(const QSize& size, const std::array<bool, 4>& kept) {
    GuideOverlayModel model;
    model.active = true;
    model.annotationsShown = true;
    for (int corner = 0; corner < 4; ++corner) {
        if (kept[corner]) model.cornerTexts[corner] = kTexts[corner];
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so without this fill the comparison and the ink count
    // would mean nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    StaticTextCache texts;
    PaintAnnotations(painter, model, QSizeF(size), QRectF(), texts);
    return image;
}

TEST(CornerTextLayout, ALongLeftLineLeavesTheRightBlockAsItIsAlone) {
    const QSize size(300, 240);
    const QImage all = Painted(size, {true, true, true, true});
    // The same picture without the left texts is the reference: a left line running into a right
    // block would change pixels there.
    const QImage rightOnly = Painted(size, {false, true, false, true});
    int inked = 0;
    for (const int corner : {1, 3}) {
        const QRect block =
            CornerTextBounds(&all, QSizeF(size), QRectF(), corner, kTexts[corner]).toAlignedRect();
        // The bottom and right of a QRect are its last pixels, hence the inclusive loops.
        for (int y = block.top(); y <= block.bottom(); ++y) {
            for (int x = block.left(); x <= block.right(); ++x) {
                ASSERT_EQ(all.pixel(x, y), rightOnly.pixel(x, y)) << "at " << x << "," << y;
                inked += qAlpha(rightOnly.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(inked, 100);  // the blocks were drawn at all
}

}  // namespace
}  // namespace velk
