/*
 * Builds the band that reports on a loading study and refreshes it from progress reports. The
 * constructor puts the two texts, the bar and the cancel button in a row and leaves the band
 * hidden. A caller has to show it before feeding showProgress, which has MakeLoadingProgressText
 * turn the report into texts and bar limits and copies them into the widgets. No counts are kept
 * here, so a report simply replaces the one before it.
 */
#include "viewer/chrome/LoadingOverlay.h"

#include "viewer/chrome/LoadingProgressText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace velk {

LoadingOverlay::LoadingOverlay(QWidget* parent) : QFrame(parent) {
    // The name has to match the selector QFrame#loadingOverlay below, or the band loses its
    // background and border.
    setObjectName(QStringLiteral("loadingOverlay"));
    setStyleSheet(QStringLiteral(
        "QFrame#loadingOverlay { background: #EAF8FC; border: 1px solid #75D2E5; border-radius: "
        "10px; }QLabel { background: transparent; border: none; }QLabel#loadingTitle { color: "
        "#002B5B; font-size: 13px; font-weight: 800; }QLabel#loadingDetail { color: #47657E; "
        "font-size: 11px; }QPushButton { background: transparent; color: #7C2D12; border: 1px "
        "solid #FDBA74; padding: 6px 10px; }QPushButton:hover { background: #FFF7ED; }"));

    auto* textPart = new QWidget(this);
    textPart->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    auto* textLayout = new QVBoxLayout(textPart);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(2);
    title_ = new QLabel(QStringLiteral("Loading study"), textPart);
    title_->setObjectName(QStringLiteral("loadingTitle"));
    detail_ = new QLabel(QStringLiteral("Preparing secure imaging data…"), textPart);
    detail_->setObjectName(QStringLiteral("loadingDetail"));
    textLayout->addWidget(title_);
    textLayout->addWidget(detail_);

    progress_ = new QProgressBar(this);
    progress_->setRange(0, 0);
    progress_->setTextVisible(true);
    progress_->setMinimumWidth(240);
    progress_->setMaximumWidth(360);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setToolTip(QStringLiteral("Stop loading this study"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 12, 10);
    layout->setSpacing(12);
    layout->addWidget(textPart, 1);
    layout->addWidget(progress_);
    layout->addWidget(cancel_);
    // An explicit hide() also keeps the band hidden when its parent window is first shown.
    hide();
}

void LoadingOverlay::showProgress(const QString& detail, int done, int total) {
    if (isHidden()) {
        return;
    }
    const LoadingProgressText text = MakeLoadingProgressText(detail, done, total);
    title_->setText(text.title);
    detail_->setText(text.detail);
    // A progress bar repaints itself at once on a new value, and the translucent overlay with
    // the whole window beneath it: held back, it paints with the next frame instead.
    progress_->setUpdatesEnabled(false);
    // The range goes first because setValue ignores a value outside the current range: going from
    // 0..5 to 0..300, a value of 40 set too early would be dropped.
    progress_->setRange(text.minimum, text.maximum);
    progress_->setValue(text.value);
    progress_->setFormat(text.format);
    progress_->setUpdatesEnabled(true);
}

}  // namespace velk
