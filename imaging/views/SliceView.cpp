#include "imaging/views/SliceView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>

namespace velk::img {

namespace {

constexpr int kCornerTextFlags = Qt::AlignLeft | Qt::AlignTop;

}  // namespace

SliceView::SliceView(QWidget* parent)
    : QWidget(parent), staleSubscription_(renderer_.subscribeStale([this] { update(); })) {
    // Every pixel is painted here, and input ends here: unused events must not climb back to
    // the widget that forwards them.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);
}

double SliceView::displayRatio() const {
    const double ratio = devicePixelRatioF();
    return ratio > 0.0 ? ratio : 1.0;
}

Vec2 SliceView::widgetToDisplay(const QPointF& widget) const {
    const double r = displayRatio();
    return {widget.x() * r, height() * r - widget.y() * r};
}

QPointF SliceView::displayToWidget(const Vec2& display) const {
    const double r = displayRatio();
    return {display.x / r, (height() * r - display.y) / r};
}

Vec3 SliceView::widgetToWorld(const QPointF& widget) const {
    return renderer_.displayToWorld(widgetToDisplay(widget));
}

QPointF SliceView::worldToWidget(const Vec3& world) const {
    return displayToWidget(renderer_.worldToDisplay(world));
}

void SliceView::setGradientBackground(const QColor& upper, const QColor& lower) {
    upper_ = upper;
    lower_ = lower;
    background_ = QImage();
    update();
}

void SliceView::setFrameColour(const QColor& colour) {
    frameColour_ = colour;
    update();
}

void SliceView::setFrameShown(bool shown) {
    frameShown_ = shown;
    update();
}

void SliceView::setCornerText(const QString& text) {
    cornerText_ = text;
    cornerTextRect_.reset();
    update();
}

QRectF SliceView::cornerTextRect() const {
    if (cornerText_.isEmpty()) {
        return {};
    }
    // Laid out once per text, size and font: the overlays ask at every refresh and paint.
    if (!cornerTextRect_) {
        const QRectF inset = QRectF(rect()).adjusted(8.0, 6.0, -8.0, -6.0);
        cornerTextRect_ = QFontMetricsF(font()).boundingRect(inset, kCornerTextFlags, cornerText_);
    }
    return *cornerTextRect_;
}

void SliceView::resetCamera() {
    syncViewport();
    renderer_.camera().fit(renderer_.currentPlane());
    requestUpdate();
}

void SliceView::requestUpdate() {
    renderer_.invalidate(SliceRenderer::Staleness::Samples);
    update();
}

void SliceView::resetView() {
    emit resetViewRequested();
}

void SliceView::syncViewport() {
    const double r = displayRatio();
    Camera2D& camera = renderer_.camera();
    const double width = this->width() * r;
    const double height = this->height() * r;
    if (width == camera.viewportWidth() && height == camera.viewportHeight()) {
        return;
    }
    // A fitted camera fits again at the new size, so that a fit asked for before a layout
    // change took effect still shows the whole extent. A moved one keeps the same height of
    // the plane in view, as on a parallel camera, so the picture scales with a layout change
    // or a move to a screen of another pixel ratio.
    if (!camera.fitted() && camera.viewportHeight() > 0.0 && height > 0.0) {
        camera.setZoom(camera.zoom() * height / camera.viewportHeight());
    }
    camera.setViewportSize(width, height);
    renderer_.invalidate(SliceRenderer::Staleness::Samples);
}

void SliceView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        cornerTextRect_.reset();
    }
}

void SliceView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cornerTextRect_.reset();
    syncViewport();
    emit viewportResized();
}

const QImage& SliceView::background() {
    const double ratio = displayRatio();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (background_.size() == pixels && background_.devicePixelRatio() == ratio) {
        return background_;
    }
    background_ = QImage(pixels, QImage::Format_RGB32);
    background_.setDevicePixelRatio(ratio);
    QPainter painter(&background_);
    const QRectF area(rect());
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0.0, upper_);
    gradient.setColorAt(1.0, lower_);
    painter.fillRect(area, gradient);
    return background_;
}

void SliceView::paintEvent(QPaintEvent* event) {
    syncViewport();
    renderer_.updatePicture();
    QPainter painter(this);
    const QRectF area(rect());
    // Only the part asked for is painted: an overlay's change repaints the strip under it.
    const QRect dirty = event->rect();
    const double ratio = displayRatio();
    painter.drawImage(QPointF(dirty.topLeft()), background(),
                      QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
    // The picture has the view's size in device pixels, so it lands one to one.
    if (!renderer_.picture().isNull()) {
        painter.drawImage(area, renderer_.picture());
    }
    if (frameShown_) {
        painter.setPen(QPen(frameColour_, 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(area.adjusted(1.0, 1.0, -1.0, -1.0));
    }
    // A strip mended beneath an overlay seldom reaches the view's name: laying it out costs more.
    if (!cornerText_.isEmpty() && cornerTextRect().intersects(dirty)) {
        painter.setPen(frameColour_);
        painter.drawText(cornerTextRect(), kCornerTextFlags, cornerText_);
    }
}

}  // namespace velk::img
