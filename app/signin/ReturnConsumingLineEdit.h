#pragma once

#include <QLineEdit>

namespace velk {

// A line edit that keeps Return and Enter to itself once it has emitted returnPressed. A plain
// line edit passes them on, and a dialog then also clicks its default button.
class ReturnConsumingLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velk
