#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QSpinBox;
class QWidget;

namespace velk {

// Binds controls to values of the observable states: each control shows its value whenever
// refresh() runs (the owner calls it from the states' announcements), and a user's edit of
// the control becomes a write of the value. A control being shown writes nothing back, and a
// write the state refuses is undone by the refresh that follows it.
class ControlCouplings {
public:
    explicit ControlCouplings(QObject& context) : context_(context) {}

    // The button's checked state; a click writes the state it now shows.
    void checked(QAbstractButton* button, std::function<bool()> read,
                 std::function<void(bool)> write);
    // Whether the control takes input.
    void enabled(QWidget* control, std::function<bool()> read);
    // The spin box's value within 1..maximum (maximum kept as it is when readMaximum is empty).
    void value(QSpinBox* spinBox, std::function<int()> read, std::function<void(int)> write,
               std::function<int()> readMaximum = {});
    // The combo box's item whose data, as an unsigned number, is the value.
    void itemData(QComboBox* comboBox, std::function<unsigned()> read,
                  std::function<void(unsigned)> write);

    // Shows every value again.
    void refresh() const;

private:
    // Runs a user's edit, unless it is the echo of a value being shown.
    void edit(const std::function<void()>& write) const;

    QObject& context_;
    std::vector<std::function<void()>> shows_;
    mutable bool showing_ = false;
};

}  // namespace velk
