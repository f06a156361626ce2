/*
 * Paints the overlay's annotations on a white image and counts dark pixels where each text and the
 * scale bar should be, since light glyphs would vanish there without their dark outline. OnWhite
 * renders, DarkPixels counts, and the test also limits the dark share of the whole image.
 */
#include "viewer/overlay/AnnotationPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <filesystem>
#include <string>
#include <vector>

namespace velk {
namespace {

// The overlay's annotations over white, as over the phantom's enamel.
QImage OnWhite(const GuideOverlayModel& model, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the fill must come before any painting or counting.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    StaticTextCache texts;
    PaintAnnotations(painter, model, QSizeF(size), QRectF(), texts);
    return image;
}

// Counts grey values below 64 of 255, so faint antialiased edges do not count. QRect's bottom()
// and right() are the last pixels inside, hence the inclusive loops; the area must lie within the
// image.
int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            dark += qGray(image.pixel(x, y)) < 64 ? 1 : 0;
        }
    }
    return dark;
}

TEST(AnnotationLegibility, EveryTextAndTheScaleBarHaveADarkOutlineOnWhite) {
    GuideOverlayModel model;
    model.active = true;
    model.cornerTexts = {QStringLiteral("Doe^Jane\n1.2.840.99\nCT  20240105"),
                         QStringLiteral("Dental CBCT\nIm: 65/128\nLoc: 0.0 mm"),
                         QStringLiteral("W: 400  L: 40"), QStringLiteral("(12.3, -45.6, 7.8) mm")};
    model.orientationTop = 3;
    model.orientationBottom = 4;
    model.orientationLeft = 2;
    model.orientationRight = 1;
    model.scaleBarLengthMm = 20.0;
    model.scaleBarLengthPx = 90.0;
    const QSize size(480, 360);
    const QImage shown = OnWhite(model, size);
    const int w = size.width();
    const int h = size.height();
    struct Area {
        std::string name;
        QRect rect;
    };
    // On the 480 x 360 image the scale bar's area spans x 190 to 289, which leaves room around a
    // centred 90-pixel bar.
    std::vector<Area> areas = {{"top letter", QRect(w / 2 - 12, 4, 24, 24)},
                               {"bottom letter", QRect(w / 2 - 12, h - 28, 24, 24)},
                               {"left letter", QRect(4, h / 2 - 12, 24, 24)},
                               {"right letter", QRect(w - 28, h / 2 - 12, 24, 24)},
                               {"scale bar", QRect(w / 2 - 50, h - 60, 100, 30)}};
    for (int corner = 0; corner < 4; ++corner) {
        // Corner texts vary in size, so their areas come from CornerTextBounds. toAlignedRect
        // rounds outwards and so cuts off no partly covered pixel.
        areas.push_back(
            {"corner " + std::to_string(corner),
             CornerTextBounds(&shown, QSizeF(size), QRectF(), corner, model.cornerTexts[corner])
                 .toAlignedRect()});
    }
    for (const Area& area : areas) {
        EXPECT_GT(DarkPixels(shown, area.rect), 20) << area.name << " vanishes on white";
    }
    // Nothing but the outlines is dark: the glyphs keep their light colour.
    EXPECT_LT(DarkPixels(shown, QRect(QPoint(0, 0), size)), w * h / 20);
    const std::filesystem::path folder =
        std::filesystem::path(VELK_BINARY_DIR) / "test-artifacts" / "viewer";
    std::filesystem::create_directories(folder);
    shown.save(QString::fromStdString((folder / "annotations-on-white.png").string()));
}

}  // namespace
}  // namespace velk
