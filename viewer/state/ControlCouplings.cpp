/*
 * Keeps one closure per coupling that copies a value from its reader into the control, and replays
 * them in the order of registration on refresh(). In the other direction a control's signal goes
 * through edit(), which writes the value and then refreshes every control. The closures hold plain
 * pointers, so the controls must still exist whenever refresh() runs.
 */
#include "viewer/state/ControlCouplings.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>

#include <utility>

namespace velk {

void ControlCouplings::checked(QAbstractButton* button, std::function<bool()> read,
                               std::function<void(bool)> write) {
    shows_.push_back([button, read] { button->setChecked(read()); });
    // Qt emits clicked for a click but not for setChecked(), so showing a state raises no signal
    // here.
    QObject::connect(
        button, &QAbstractButton::clicked, &context_,
        [this, write = std::move(write)](bool isChecked) { edit([&] { write(isChecked); }); });
}

void ControlCouplings::enabled(QWidget* control, std::function<bool()> read) {
    shows_.push_back([control, read = std::move(read)] { control->setEnabled(read()); });
}

void ControlCouplings::value(QSpinBox* spinBox, std::function<int()> read,
                             std::function<void(int)> write, std::function<int()> readMaximum) {
    shows_.push_back([spinBox, read = std::move(read), readMaximum = std::move(readMaximum)] {
        // The maximum goes first because setValue() clamps to the range: showing 25 while the
        // maximum is still 10 would leave 10, even if it then rose to 40.
        if (readMaximum) spinBox->setMaximum(readMaximum());
        spinBox->setValue(read());
    });
    QObject::connect(spinBox, &QSpinBox::valueChanged, &context_,
                     [this, write = std::move(write)](int shown) { edit([&] { write(shown); }); });
}

void ControlCouplings::itemData(QComboBox* comboBox, std::function<unsigned()> read,
                                std::function<void(unsigned)> write) {
    shows_.push_back([comboBox, read = std::move(read)] {
        const int index = comboBox->findData(read());
        // A value that no item carries leaves the current item selected.
        if (index >= 0) comboBox->setCurrentIndex(index);
    });
    QObject::connect(comboBox, &QComboBox::currentIndexChanged, &context_,
                     [this, comboBox, write = std::move(write)](int index) {
                         // Qt reports -1 when nothing is selected, as after the box is cleared;
                         // there is no item data to write then.
                         if (index < 0) return;
                         edit([&] { write(comboBox->itemData(index).toUInt()); });
                     });
}

void ControlCouplings::refresh() const {
    // The earlier flag is put back rather than cleared, so a refresh nested in another does not
    // end the outer one's protection.
    const bool wasShowing = std::exchange(showing_, true);
    for (const std::function<void()>& show : shows_) show();
    showing_ = wasShowing;
}

void ControlCouplings::edit(const std::function<void()>& write) const {
    // setValue() and setCurrentIndex() emit their change signals for calls from code too; without
    // this test a refresh would write values back and start another refresh.
    if (showing_) return;
    write();
    // The state may have refused or adjusted the value: show what it holds.
    refresh();
}

}  // namespace velk
