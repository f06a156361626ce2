/*
 * Declares the widget that holds the header's study badges and viewing buttons and hands them out
 * through accessors. The constructor fills every pointer once and nothing in the class replaces
 * them, so they stay valid as long as the group does, provided no caller deletes a child. The
 * accessors are const but return widgets that can be changed, which is how outside code sets
 * texts, ranges and checked states.
 */
#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QSpinBox;

namespace velk {

// The header bar's group of study badges and viewing buttons. The view mode prepares its
// children for each mode; the tool rail and the shortcuts carry the same commands.
class StudyControlsGroup : public QWidget {
    Q_OBJECT
public:
    explicit StudyControlsGroup(QWidget* parent = nullptr);

    QLabel* modeBadge() const { return modeBadge_; }
    QLabel* infoBadge() const { return infoBadge_; }
    QLabel* tonesBadge() const { return tonesBadge_; }
    QLabel* orientationBadge() const { return orientationBadge_; }
    // Axial, coronal, sagittal.
    const std::array<QLabel*, 3>& sliceLabels() const { return sliceLabels_; }
    // Same plane order as sliceLabels(): index 1 is coronal in both, and in sliceSpinBoxes() too.
    const std::array<QPushButton*, 3>& planeButtons() const { return planeButtons_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QPushButton* crosshairButton() const { return crosshair_; }
    const std::array<QSpinBox*, 3>& sliceSpinBoxes() const { return sliceSpinBoxes_; }
    QPushButton* fitButton() const { return fit_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* invertButton() const { return invert_; }

private:
    // Both helpers append to the row, so the order of the calls is the order on screen.
    QLabel* addBadge(const QString& text, const QString& styleSheet);
    QPushButton* addButton(const QString& text, const QString& styleSheet, bool checkable);

    QLabel* modeBadge_ = nullptr;
    QLabel* infoBadge_ = nullptr;
    QLabel* tonesBadge_ = nullptr;
    QLabel* orientationBadge_ = nullptr;
    // The braces set the pointers to null; without them the array would start with indeterminate
    // values.
    std::array<QLabel*, 3> sliceLabels_{};
    std::array<QPushButton*, 3> planeButtons_{};
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* crosshair_ = nullptr;
    std::array<QSpinBox*, 3> sliceSpinBoxes_{};
    QPushButton* fit_ = nullptr;
    QPushButton* reset_ = nullptr;
    QPushButton* invert_ = nullptr;
};

}  // namespace velk
