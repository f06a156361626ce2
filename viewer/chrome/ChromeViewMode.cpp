#include "viewer/chrome/ChromeViewMode.h"

#include "viewer/chrome/ChromeControlTable.h"
#include "viewer/chrome/HeaderBar.h"
#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolRail.h"
#include "viewer/chrome/ViewerHeader.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace velk {
namespace {

// The header group of a volume steps through planes and slices; that of a 2D review shows its
// tones and inversion.
void PrepareStudyControls(StudyControlsGroup& group, bool volume, const StudyDisplayTexts& texts,
                          const ChromeViewModeInput& input) {
    group.modeBadge()->setText(volume ? QStringLiteral("MPR") : TwoDModeBadgeText(texts));
    group.infoBadge()->hide();
    group.tonesBadge()->setVisible(!volume);
    group.orientationBadge()->setText(volume ? QStringLiteral("Active plane")
                                             : QStringLiteral("Original view"));
    group.orientationBadge()->show();
    for (QLabel* label : group.sliceLabels()) {
        label->hide();
    }
    for (QPushButton* button : group.planeButtons()) {
        button->setVisible(volume);
    }
    for (QSpinBox* spinBox : group.sliceSpinBoxes()) {
        spinBox->setVisible(volume);
    }
    group.previousButton()->setVisible(volume);
    group.nextButton()->setVisible(volume);
    group.crosshairButton()->setVisible(volume);
    group.invertButton()->setVisible(!volume);
}

void ShowSections(const ToolRailSections& sections, bool volume) {
    sections.navigation->show();
    sections.mpr->setVisible(volume);
    // The plane is chosen in the viewports and by shortcuts; the section's buttons only keep
    // their states for the rest of the window.
    sections.planes->hide();
    sections.orientation->setVisible(!volume);
    sections.display->show();
    sections.layout->setVisible(volume);
}

// The controls whose use depends on the view mode: the tools that move through or combine
// slices work on a volume only, inverting tones is the 2D review's. A control's checked state
// is its value's, bound by the controller that owns the value.
void PrepareRail(const ToolRailControls& rail, bool volume) {
    for (const ChromeControlRow& row : ChromeControlRows(rail)) {
        row.control->setEnabled(volume ? row.inMpr : row.inTwoD);
    }
    rail.scroll->setVisible(volume);
    rail.invert->setVisible(!volume);
}

void ShowStudyInHeader(ViewerHeader& header, bool volume, const StudyDisplayTexts& texts,
                       const ChromeViewModeInput& input) {
    header.titleLabel()->setText(texts.patient);
    header.subtitleLabel()->setText(StudySubtitle(texts));
    header.subtitleLabel()->setToolTip(StudyUidToolTip(texts));
    QLabel* badge = header.modeBadge();
    if (volume) {
        badge->setText(QStringLiteral("MPR · 3D volume"));
    } else {
        badge->setText(input.panoramicUpright ? QStringLiteral("PANO · upright")
                                              : QStringLiteral("2D review"));
    }
    // A note replaces the standard tooltip in either mode, while the badge text depends only on
    // the mode and panoramicUpright.
    if (!input.note.isEmpty()) {
        badge->setToolTip(input.note);
    } else {
        badge->setToolTip(
            volume ? QStringLiteral("Volumetric study loaded in MPR mode.")
                   : QStringLiteral("This non-volumetric study opens in the dedicated 2D viewer."));
    }
    // The empty window hides both the badge and the header, so both have to be shown again here.
    badge->show();
    header.show();
}

}  // namespace

void ApplyViewModeToChrome(ViewMode mode, const ChromeViewModeInput& input,
                           const ChromeWidgets& chrome) {
    chrome.headerBar->setStudyControlsVisible(false);
    if (mode == ViewMode::None) {
        chrome.toolRail->hide();
        chrome.viewerHeader->modeBadge()->hide();
        chrome.viewerHeader->hide();
        return;
    }
    const bool volume = mode == ViewMode::Mpr;
    const StudyDisplayTexts texts = MakeStudyDisplayTexts(input.study);
    PrepareStudyControls(*chrome.headerBar->studyControls(), volume, texts, input);
    chrome.toolRail->show();
    ShowSections(chrome.toolRail->sections(), volume);
    PrepareRail(chrome.toolRail->controls(), volume);
    ShowStudyInHeader(*chrome.viewerHeader, volume, texts, input);
}

}  // namespace velk
