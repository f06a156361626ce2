/*
 * Lays out the header card once, in the constructor: a stretching column with title and subtitle
 * on the left and a badge on the right. Nothing here updates the labels later; other code reaches
 * them through the accessors and sets their text and visibility.
 */
#include "viewer/chrome/ViewerHeader.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velk {

ViewerHeader::ViewerHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("viewerHeader"));
    // A plain QWidget paints a style-sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    // The object-name selector keeps the card's border and background off the child widgets, which
    // a bare QWidget rule would also reach.
    setStyleSheet(QStringLiteral(
        "QWidget#viewerHeader { background: #FFFFFF; color: #0F172A; border: 1px solid #D8E2EC; "
        "border-radius: 12px; padding: 0px; }"));

    auto* textColumn = new QWidget(this);
    textColumn->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    auto* textLayout = new QVBoxLayout(textColumn);
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(3);
    title_ = new QLabel(QStringLiteral("No study selected"), textColumn);
    title_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title_->setStyleSheet(QStringLiteral(
        "QLabel { border: none; background: transparent; color: #002B5B; font-size: 16px; "
        "font-weight: 700; padding: 0px; }"));
    subtitle_ = new QLabel(textColumn);
    subtitle_->setWordWrap(true);
    subtitle_->setStyleSheet(QStringLiteral(
        "QLabel { border: none; background: transparent; color: #475569; font-size: 12px; "
        "font-weight: 500; padding: 0px; }"));
    textLayout->addWidget(title_);
    textLayout->addWidget(subtitle_);

    modeBadge_ = new QLabel(QStringLiteral("No study loaded"), this);
    modeBadge_->setAlignment(Qt::AlignCenter);
    modeBadge_->setMinimumWidth(118);
    modeBadge_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(0, 180, 216, 0.10); color: #002B5B; border: 1px solid "
        "rgba(0, 180, 216, 0.32); border-radius: 10px; padding: 8px 12px; font-size: 11px; "
        "font-weight: 800; }"));
    // Hidden on its own account, so showing the header does not bring the badge up with it; it
    // needs its own show call.
    modeBadge_->hide();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 12, 10);
    layout->setSpacing(14);
    // The stretch factor of 1 gives the text column all spare width, while the badge stays at its
    // own size.
    layout->addWidget(textColumn, 1);
    layout->addWidget(modeBadge_, 0, Qt::AlignVCenter);
    hide();
}

}  // namespace velk
