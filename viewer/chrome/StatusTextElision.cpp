#include "viewer/chrome/StatusTextElision.h"

namespace velk {

namespace {

const QString kCauseSeparator = QStringLiteral(": ");

}  // namespace

QString ElideStatusText(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    const qsizetype split = text.lastIndexOf(kCauseSeparator);
    if (split < 0) return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString head = text.left(split + kCauseSeparator.size());
    const QString cause = text.mid(split + kCauseSeparator.size());
    // At least an ellipsis and the separator before the cause, or the cause alone.
    const int least = metrics.horizontalAdvance(QChar(0x2026) + kCauseSeparator + cause);
    if (least > width) return metrics.elidedText(cause, Qt::ElideRight, width);
    // Kerning across the join can make the whole a pixel wider than its parts.
    for (int room = width - metrics.horizontalAdvance(cause); room > 0; --room) {
        const QString shown = metrics.elidedText(head, Qt::ElideMiddle, room) + cause;
        if (metrics.horizontalAdvance(shown) <= width) return shown;
    }
    return metrics.elidedText(cause, Qt::ElideRight, width);
}

}  // namespace velk
