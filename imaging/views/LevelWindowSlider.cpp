/*
 * Draws the level window as a band on a vertical value scale and lets the mouse move it. A press
 * records the grip, the row and the level window; each move computes the new bounds from that
 * recorded state, not from the previous move, so rounding and clamping don't build up. The result
 * goes to the manager, whose subscription repaints the widget.
 */
#include "imaging/views/LevelWindowSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace velk::img {

// The manager must be constructed before the subscription that is made on it, so the order of
// these two members in the class matters.
LevelWindowSlider::LevelWindowSlider(DataStorage& storage, QWidget* parent)
    : QWidget(parent), manager_(storage), subscription_(manager_.subscribe([this] { update(); })) {}

// At a height of 220 the track is 208 rows: in a range of 0 to 1000 the value 750 lies at row 6 +
// 250 / 1000 * 208 = 58. The lower limits keep a range of zero width or a very small widget from
// dividing by zero.
double LevelWindowSlider::rowOf(double value, const LevelWindow& levelWindow) const {
    const double span = std::max(levelWindow.rangeMax() - levelWindow.rangeMin(), 1e-9);
    const double track = std::max(height() - 2.0 * kMargin, 1.0);
    return kMargin + (levelWindow.rangeMax() - value) / span * track;
}

// The inverse of rowOf: with the same numbers, row 58 gives 1000 - 52 / 208 * 1000 = 750. Rows
// beyond the bar give values outside the range.
double LevelWindowSlider::valueAt(double row, const LevelWindow& levelWindow) const {
    const double span = levelWindow.rangeMax() - levelWindow.rangeMin();
    const double track = std::max(height() - 2.0 * kMargin, 1.0);
    return levelWindow.rangeMax() - (row - kMargin) / track * span;
}

void LevelWindowSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x0A, 0x27, 0x45));
    const std::optional<LevelWindow> levelWindow = manager_.levelWindow();
    const QRectF bar(width() * 0.25, kMargin, width() * 0.5, height() - 2.0 * kMargin);
    painter.fillRect(bar, QColor(0x10, 0x2F, 0x4E));
    if (!levelWindow) {
        return;
    }
    const double top = rowOf(levelWindow->upperWindowBound(), *levelWindow);
    const double bottom = rowOf(levelWindow->lowerWindowBound(), *levelWindow);
    // A very narrow window still shows as a band one pixel high.
    const QRectF band(2.0, top, width() - 4.0, std::max(bottom - top, 1.0));
    painter.fillRect(band, QColor(0x58, 0xCD, 0xE6));
    painter.setPen(QColor(0xE7, 0xF5, 0xFF));
    const double level = rowOf(levelWindow->level(), *levelWindow);
    painter.drawLine(QPointF(2.0, level), QPointF(width() - 2.0, level));
}

void LevelWindowSlider::mousePressEvent(QMouseEvent* event) {
    const std::optional<LevelWindow> levelWindow = manager_.levelWindow();
    if (event->button() != Qt::LeftButton || !levelWindow) {
        event->ignore();
        return;
    }
    const double row = event->position().y();
    const double top = rowOf(levelWindow->upperWindowBound(), *levelWindow);
    const double bottom = rowOf(levelWindow->lowerWindowBound(), *levelWindow);
    // The ends are tested before the inside, and the upper one first, so on a band too thin to
    // tell them apart the press takes the upper bound.
    if (std::abs(row - top) <= kGripPixels) {
        grip_ = Grip::Upper;
    } else if (std::abs(row - bottom) <= kGripPixels) {
        grip_ = Grip::Lower;
    } else if (row > top && row < bottom) {
        grip_ = Grip::Band;
    } else {
        grip_ = Grip::None;
    }
    pressRow_ = row;
    pressWindow_ = *levelWindow;
    event->accept();
}

void LevelWindowSlider::mouseMoveEvent(QMouseEvent* event) {
    if (grip_ == Grip::None) {
        event->ignore();
        return;
    }
    LevelWindow changed = pressWindow_;
    const double value = valueAt(event->position().y(), pressWindow_);
    const double lower = pressWindow_.lowerWindowBound();
    const double upper = pressWindow_.upperWindowBound();
    switch (grip_) {
        case Grip::Band: {
            // The band keeps its width and stops at the ends of the range.
            const double shift =
                std::clamp(value - valueAt(pressRow_, pressWindow_),
                           pressWindow_.rangeMin() - lower, pressWindow_.rangeMax() - upper);
            changed.setWindowBounds(lower + shift, upper + shift, false);
            break;
        }
        case Grip::Upper:
            // A bound dragged past the other one stops there, so the two can't swap.
            changed.setWindowBounds(lower, std::max(value, lower), false);
            break;
        case Grip::Lower:
            changed.setWindowBounds(std::min(value, upper), upper, false);
            break;
        case Grip::None:
            break;
    }
    manager_.setLevelWindow(changed);
    event->accept();
}

void LevelWindowSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        grip_ = Grip::None;
    }
    event->accept();
}

}  // namespace velk::img
