#include "viewer/chrome/FocusByChoice.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>

#include <utility>

namespace velk {
namespace {

// Watches one control (and its list, for a combo box); a child of the control.
class FocusByChoiceFilter : public QObject {
public:
    explicit FocusByChoiceFilter(QWidget& control) : QObject(&control), control_(control) {
        control.setFocusPolicy(Qt::StrongFocus);
        control.installEventFilter(this);
    }

    void giveFocusUp() {
        if (control_.hasFocus()) control_.clearFocus();
    }
    // A choice made from the combo box's list ends the edit; one made by keys or the wheel
    // while it has the focus does not.
    void onActivated() {
        if (std::exchange(listShown_, false)) giveFocusUp();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_) {
            switch (event->type()) {
                case QEvent::Wheel:
                    listShown_ = false;
                    if (control_.hasFocus()) return false;
                    // Unaccepted, it goes on to the parents.
                    event->ignore();
                    return true;
                case QEvent::MouseButtonPress:
                    textAtPress_ = shownText();
                    return false;
                case QEvent::MouseButtonRelease:
                    if (shownText() != textAtPress_) giveFocusUp();
                    return false;
                case QEvent::KeyPress:
                    listShown_ = false;
                    return false;
                default:
                    return false;
            }
        }
        if (event->type() == QEvent::Show) listShown_ = true;
        return false;
    }

private:
    QString shownText() const {
        const auto* spinBox = qobject_cast<const QAbstractSpinBox*>(&control_);
        return spinBox != nullptr ? spinBox->text() : QString();
    }

    QWidget& control_;
    QString textAtPress_;
    bool listShown_ = false;
};

}  // namespace

void TakeFocusByChoice(QAbstractSpinBox& spinBox) {
    auto* filter = new FocusByChoiceFilter(spinBox);
    QObject::connect(&spinBox, &QAbstractSpinBox::editingFinished, filter,
                     &FocusByChoiceFilter::giveFocusUp);
}

void TakeFocusByChoice(QComboBox& comboBox) {
    auto* filter = new FocusByChoiceFilter(comboBox);
    // The list lives in a pop-up of its own, made here if it is not yet.
    comboBox.view()->window()->installEventFilter(filter);
    QObject::connect(&comboBox, &QComboBox::activated, filter, &FocusByChoiceFilter::onActivated);
}

}  // namespace velk
