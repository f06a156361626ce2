/*
 * Lets the base class handle the key first, because it would undo an earlier accept for Return.
 */
#include "app/signin/ReturnConsumingLineEdit.h"

#include <QKeyEvent>

namespace velk {

void ReturnConsumingLineEdit::keyPressEvent(QKeyEvent* event) {
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

}  // namespace velk
