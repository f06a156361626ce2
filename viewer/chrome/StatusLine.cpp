#include "viewer/chrome/StatusLine.h"

#include "viewer/chrome/StatusTextElision.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace velk {

StatusLine::StatusLine(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // Paths and server texts may hold '<': never taken for markup.
    setTextFormat(Qt::PlainText);
}

QRect StatusLine::textArea() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

QString StatusLine::displayedText() const {
    return ElideStatusText(text(), fontMetrics(), textArea().width());
}

QSize StatusLine::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

bool StatusLine::event(QEvent* event) {
    // A tooltip set by hand wins; otherwise an elided text offers the whole of itself.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        if (displayedText() != text()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textArea(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), displayedText(), foregroundRole());
}

}  // namespace velk
