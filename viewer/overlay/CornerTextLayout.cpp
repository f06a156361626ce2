/*
 * Turns the four corner texts into placed lines, working from font metrics and the overlay's size.
 * Each block is stacked from its own corner, and the lines of a left block are then cut against
 * the bounds of the block on its right. Those bounds come from the same margin, area and line
 * height as the placed lines, so the two calculations have to change together.
 */
#include "viewer/overlay/CornerTextLayout.h"

#include <QStringList>

#include <algorithm>

namespace velk {
namespace {

constexpr double kMargin = 8.0;
// Between a cut line's ellipsis and the block beside it.
constexpr double kGap = 6.0;

bool IsRight(int corner) {
    return corner == 1 || corner == 3;
}
bool IsTop(int corner) {
    return corner == 0 || corner == 1;
}

// The area a corner's block is placed in: the whole overlay, below the view's own label for
// the top-left one.
QRectF CornerArea(const QSizeF& size, const QRectF& viewLabel, int corner) {
    const QRectF whole(QPointF(0, 0), size);
    if (corner != 0 || viewLabel.isEmpty()) {
        return whole;
    }
    // A label that ends above the overlay must not stretch the area upwards, hence the floor of 0.
    return whole.adjusted(0, std::max(0.0, viewLabel.bottom()), 0, 0);
}

std::vector<PlacedCornerLine> PlaceBlock(const CachedTextMetrics& metrics, const QRectF& area,
                                         int corner, const QString& text) {
    std::vector<PlacedCornerLine> placed;
    if (text.isEmpty()) {
        return placed;
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    const double lineHeight = metrics.height();
    const int n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        const QString& line = lines[i];
        const double advance = metrics.horizontalAdvance(line);
        const double x = IsRight(corner) ? area.right() - kMargin - advance : area.left() + kMargin;
        // Top blocks grow down from the first line, bottom blocks up from the last. With the
        // area's bottom at 400, descent 3, line height 15 and three lines, the baselines are 359,
        // 374 and 389.
        const double y =
            IsTop(corner) ? area.top() + kMargin + metrics.ascent() + i * lineHeight
                          : area.bottom() - kMargin - metrics.descent() - (n - 1 - i) * lineHeight;
        placed.push_back(
            {line, {x, y}, QRectF(x, y - metrics.ascent(), advance, lineHeight), corner});
    }
    return placed;
}

// Cuts line short of the block beside it where the two share some height.
void KeepClearOf(const CachedTextMetrics& metrics, const QRectF& beside, PlacedCornerLine& line) {
    // Blocks that only touch vertically share no height, so their lines stay whole.
    const bool sharesHeight = line.box.top() < beside.bottom() && beside.top() < line.box.bottom();
    const double end = beside.left() - kGap;
    if (beside.isEmpty() || !sharesHeight || end >= line.box.right()) {
        return;
    }
    // The block beside may start left of this line, which would make the room negative; it is held
    // at 0.
    line.text = metrics.elidedText(line.text, Qt::ElideRight, std::max(0.0, end - line.box.left()));
    // Only the width changes: the line is left-aligned, so its baseline start still holds.
    line.box.setWidth(metrics.horizontalAdvance(line.text));
}

}  // namespace

int CornerBesideOnTheRight(int corner) {
    return corner == 0 || corner == 2 ? corner + 1 : -1;
}

std::vector<PlacedCornerLine> LayOutCornerLines(const CachedTextMetrics& metrics,
                                                const QSizeF& size, const QRectF& viewLabel,
                                                const std::array<QString, 4>& texts) {
    std::vector<PlacedCornerLine> lines;
    for (int corner = 0; corner < 4; ++corner) {
        const int beside = CornerBesideOnTheRight(corner);
        // The right block counts with its widest line, so a left line is cut even where the right
        // line at its height is shorter. Right blocks get an empty rectangle here and are never
        // cut.
        const QRectF besideBlock =
            beside >= 0 ? CornerBlockBounds(metrics, size, viewLabel, beside, texts[beside])
                        : QRectF();
        for (PlacedCornerLine& line :
             PlaceBlock(metrics, CornerArea(size, viewLabel, corner), corner, texts[corner])) {
            KeepClearOf(metrics, besideBlock, line);
            // Empty lines are dropped only now, after they have taken their height in the
            // stacking.
            if (!line.text.isEmpty()) {
                lines.push_back(std::move(line));
            }
        }
    }
    return lines;
}

QRectF CornerBlockBounds(const CachedTextMetrics& metrics, const QSizeF& size,
                         const QRectF& viewLabel, int corner, const QString& text) {
    if (text.isEmpty() || corner < 0 || corner > 3) {
        return {};
    }
    const QStringList lines = text.split(QLatin1Char('\n'));
    double widest = 0.0;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const double height = static_cast<double>(lines.size()) * metrics.height();
    const QRectF area = CornerArea(size, viewLabel, corner);
    const double x = IsRight(corner) ? area.right() - kMargin - widest : area.left() + kMargin;
    // The height covers all lines, empty ones included, so a bottom block's top matches the top of
    // its first placed line.
    const double y = IsTop(corner) ? area.top() + kMargin : area.bottom() - kMargin - height;
    return {x, y, widest, height};
}

}  // namespace velk
