/*
 * Builds the header's row of badges, buttons and slice spin boxes, with placeholder texts until
 * real ones are set. Creation order is display order, because each widget is appended to one
 * horizontal layout. PrepareStudyControls later picks by view mode which of them show.
 */
#include "viewer/chrome/StudyControlsGroup.h"

#include "viewer/chrome/FocusByChoice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace velk {
namespace {

const char* const kAccentBadge =
    "QLabel { background: rgba(0, 180, 216, 0.18); color: #FFFFFF; border: 1px solid "
    "rgba(255,255,255,0.16); border-radius: 10px; padding: 6px 10px; font-weight: 700; }";
const char* const kPlainBadge =
    "QLabel { background: rgba(255, 255, 255, 0.08); color: #DCEBFF; border: 1px solid "
    "rgba(255,255,255,0.12); border-radius: 10px; padding: 6px 10px; font-weight: 600; }";
const char* const kPlainButton =
    "QPushButton { background: rgba(255,255,255,0.10); color: #FFFFFF; border: 1px solid "
    "rgba(255,255,255,0.16); border-radius: 10px; padding: 6px 10px; font-weight: 700; }"
    "QPushButton:hover { background: rgba(255,255,255,0.18); }";
// Appended after kPlainButton: its :hover and this :checked rule weigh the same, so the later one
// wins and a checked button keeps its accent while hovered.
const char* const kCheckedState =
    "QPushButton:checked { background: rgba(0, 180, 216, 0.24); border-color: rgba(0, 180, 216, "
    "0.60); }";
const char* const kSliceSpinBox =
    "QSpinBox { background: rgba(255,255,255,0.10); color: #FFFFFF; border: 1px solid "
    "rgba(255,255,255,0.16); border-radius: 10px; padding: 4px 8px; font-weight: 700; }"
    "QSpinBox::up-button, QSpinBox::down-button { width: 16px; border: none; background: "
    "transparent; }";

}  // namespace

StudyControlsGroup::StudyControlsGroup(QWidget* parent) : QWidget(parent) {
    // This selector also matches the children; each child's own style sheet overrides it.
    setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    // Must be installed before the first addBadge or addButton call, since both append through
    // layout().
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const QString accentBadge = QString::fromUtf8(kAccentBadge);
    const QString plainBadge = QString::fromUtf8(kPlainBadge);
    const QString plainButton = QString::fromUtf8(kPlainButton);
    const QString checkedButton = plainButton + QString::fromUtf8(kCheckedState);

    modeBadge_ = addBadge("2D Study", accentBadge);
    infoBadge_ = addBadge(QString(), plainBadge);
    tonesBadge_ = addBadge("Normal tones", plainBadge);
    orientationBadge_ = addBadge("Original view", plainBadge);
    // Index 0 is axial, 1 coronal and 2 sagittal in the labels, plane buttons and spin boxes
    // alike.
    const std::array<QString, 3> planeNames{"Axial", "Coronal", "Sagittal"};
    for (std::size_t i = 0; i < planeNames.size(); ++i) {
        sliceLabels_[i] = addBadge(planeNames[i] + " 1/1", plainBadge);
    }
    // A second loop keeps the three buttons together after the three labels.
    for (std::size_t i = 0; i < planeNames.size(); ++i) {
        planeButtons_[i] = addButton(planeNames[i], checkedButton, true);
    }
    previous_ = addButton("Prev", checkedButton, false);
    next_ = addButton("Next", checkedButton, false);
    crosshair_ = addButton("Crosshair", checkedButton, true);
    // Works only because the button was made checkable; nothing is connected to it yet, so no slot
    // runs.
    crosshair_->setChecked(true);
    const std::array<QString, 3> prefixes{"A ", "C ", "S "};
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        auto* spinBox = new QSpinBox(this);
        // Pins the value to 1 until a real slice count widens the range; the first box then reads
        // "A 1".
        spinBox->setRange(1, 1);
        spinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spinBox->setAlignment(Qt::AlignCenter);
        spinBox->setFixedWidth(72);
        spinBox->setPrefix(prefixes[i]);
        spinBox->setStyleSheet(QString::fromUtf8(kSliceSpinBox));
        // The focus filter is a child of the spin box and is deleted with it, so no pointer is
        // kept.
        TakeFocusByChoice(*spinBox);
        layout->addWidget(spinBox);
        sliceSpinBoxes_[i] = spinBox;
    }
    fit_ = addButton("Fit", plainButton, false);
    reset_ = addButton("Reset", plainButton, false);
    invert_ = addButton("Invert", checkedButton, true);
}

QLabel* StudyControlsGroup::addBadge(const QString& text, const QString& styleSheet) {
    auto* badge = new QLabel(text, this);
    badge->setStyleSheet(styleSheet);
    layout()->addWidget(badge);
    return badge;
}

// With checkable false, clicks leave no checked state and setChecked has no effect.
QPushButton* StudyControlsGroup::addButton(const QString& text, const QString& styleSheet,
                                           bool checkable) {
    auto* button = new QPushButton(text, this);
    button->setCheckable(checkable);
    button->setStyleSheet(styleSheet);
    layout()->addWidget(button);
    return button;
}

}  // namespace velk
