#include "viewer/overlay/MprGuideOverlay.h"

#include "imaging/views/SliceViewWidget.h"
#include "viewer/overlay/AnnotationPainter.h"
#include "viewer/overlay/GuideOverlayDamage.h"
#include "viewer/overlay/GuidePainter.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

namespace velk {

MprGuideOverlay::MprGuideOverlay(img::SliceViewWidget& view)
    : QWidget(&view), tool_(std::make_shared<GuideOverlayTool>(*this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    setGeometry(view.rect());
    view.toolStack().setTool(img::ToolLayer::Overlay, tool_);
    // The view gets the pointer's leave and its own resizes; the overlay only watches them.
    view.installEventFilter(this);
    PrepareAnnotationFont(this);
}

img::SliceViewWidget& MprGuideOverlay::view() const {
    return *static_cast<img::SliceViewWidget*>(parentWidget());
}

void MprGuideOverlay::flash() {
    model_.flashOpacity = 1.0;
    if (flashTimer_ == nullptr) {
        flashTimer_ = new QTimer(this);
        flashTimer_->setInterval(40);
        QObject::connect(flashTimer_, &QTimer::timeout, this, [this] { fadeFlash(); });
    }
    flashTimer_->start();
    update();
}

void MprGuideOverlay::fadeFlash() {
    model_.flashOpacity -= 0.2;
    if (model_.flashOpacity <= 0.0) {
        model_.flashOpacity = 0.0;
        if (flashTimer_ != nullptr) {
            flashTimer_->stop();
        }
    }
    update();
}

void MprGuideOverlay::paintEvent(QPaintEvent* event) {
    if (!model_.active) {
        return;
    }
    // Whoever changed the model, the kept picture is stale where the pixels of the model it
    // shows and of the current one differ.
    const QRectF viewLabel = view().renderWindow()->cornerTextRect();
    if (viewLabel != drawnViewLabel_) {
        picture_.markAllStale();
    } else {
        picture_.markStale(GuideOverlayDamage(drawnModel_, model_, size(), viewLabel, this));
    }
    drawnModel_ = model_;
    drawnViewLabel_ = viewLabel;
    QPainter painter(this);
    picture_.paint(painter, event->rect(), size(),
                   [&](QPainter& onPicture) { draw(onPicture, viewLabel); });
}

void MprGuideOverlay::draw(QPainter& painter, const QRectF& viewLabel) {
    // The texts' fonts are completed from the widget's, as on a painter of the widget itself;
    // the picture's painter would take the application's.
    QFont widgetFont = font();
    widgetFont.setResolveMask(QFont::AllPropertiesResolved);
    painter.setFont(widgetFont);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintGuides(painter, model_, size());
    if (model_.annotationsShown) {
        PaintAnnotations(painter, model_, size(), viewLabel, texts_);
    }
    if (model_.flashOpacity > 0.0) {
        PaintFlashFrame(painter, model_.flashOpacity, size());
    }
}

void MprGuideOverlay::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        picture_.markAllStale();
        update();
    }
    QWidget::changeEvent(event);
}

bool MprGuideOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Leave) {
            tool_->leave();
        } else if (event->type() == QEvent::Resize) {
            setGeometry(view().rect());
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace velk
