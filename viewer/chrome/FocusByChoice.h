#pragma once

class QAbstractSpinBox;
class QComboBox;

namespace velk {

// A spin box or combo box beside the views takes the keyboard focus only by a click or Tab and
// the wheel only while it has the focus: a wheel passing over it scrolls what holds it. Once an
// edit through it is done (Enter or a click on its arrows, a choice from its list) it gives the
// focus up, so that the window's keys reach the views again.
void TakeFocusByChoice(QAbstractSpinBox& spinBox);
void TakeFocusByChoice(QComboBox& comboBox);

}  // namespace velk
