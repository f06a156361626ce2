/*
 * Builds the main toolbar: logo, workspace label and study actions on the left, settings and
 * sign-out on the right, then a hidden group of study controls. The constructor fixes the order
 * and the initial states but connects no signals; what an action does is decided by whoever
 * connects to it.
 */
#include "viewer/chrome/HeaderBar.h"

#include "viewer/chrome/StudyControlsGroup.h"
#include "viewer/chrome/ToolIcons.h"
#include "viewer/chrome/WorkspaceLabelText.h"

#include <QAction>
#include <QLabel>

namespace velk {

HeaderBar::HeaderBar(const SignedInWorkspace& workspace, QWidget* parent)
    : QToolBar(QStringLiteral("Main"), parent) {
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(19, 19));

    logo_ = new QLabel(this);
    // scaledToHeight keeps the proportions, so a 110 x 32 pixmap ends up about 96 pixels wide at
    // height 28.
    logo_->setPixmap(RenderSvgToPixmap(ResourceFilePath("logo-velk-toolbar.svg"), QSize(110, 32))
                         .scaledToHeight(28, Qt::SmoothTransformation));
    logo_->setContentsMargins(4, 0, 12, 0);
    logo_->setStyleSheet(QStringLiteral("QLabel { background: transparent; }"));
    addWidget(logo_);

    workspaceLabel_ = new QLabel(
        WorkspaceLabelText(workspace.organizationName, workspace.userName, workspace.email), this);
    workspaceLabel_->setToolTip(QStringLiteral("Authenticated through %1").arg(workspace.baseUrl));
    workspaceLabel_->setStyleSheet(QStringLiteral(
        "QLabel { color:#DCEBFF;background:rgba(255,255,255,0.08);border:1px solid "
        "rgba(255,255,255,0.12);border-radius:9px;padding:7px 10px;font-size:11px;font-weight:600; "
        "}"));
    addWidget(workspaceLabel_);
    addSeparator();

    // Starts checked, so the study list has to be visible at startup for the button to match it.
    // The change made here reaches no outside slot, because nothing can be connected to the new
    // action yet.
    studies_ = addToolAction("Studies", LoadToolIcon("studies"), "Show or hide the study list");
    studies_->setCheckable(true);
    studies_->setChecked(true);
    retryFromPacs_ =
        addToolAction("Retry from PACS", LoadToolIcon("retry"),
                      "Retry loading the current study through the secure Velk gateway.");
    // Both disabled and hidden, so offering a retry takes two calls: setEnabled(true) and
    // setVisible(true).
    retryFromPacs_->setEnabled(false);
    retryFromPacs_->setVisible(false);
    reportInWord_ = addToolAction(
        "Report in Word", LoadToolIcon("report"),
        "Open a local editable Word report. Every Word Save creates an immutable Velk version.");
    // Unlike the retry action, this one stays visible while disabled, so its place in the bar does
    // not change.
    reportInWord_->setEnabled(false);

    // The expanding spacer takes up the free width and pushes everything added after it to the
    // right edge; moving an action across it changes its side.
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    spacer->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    addWidget(spacer);

    // Reached through Ctrl+D, which the window binds to this action's toggle.
    diagnostics_ = addToolAction("Diagnostics", QIcon::fromTheme("utilities-terminal"),
                                 "Show technical diagnostics (Ctrl+D)");
    diagnostics_->setCheckable(true);
    diagnostics_->setVisible(false);
    settings_ = addToolAction("Settings", LoadToolIcon("settings"),
                              "Viewer, connection, and private cache settings");
    signOut_ = addToolAction("Sign out", LoadToolIcon("signout"),
                             "Clear the in-memory Velk session and close the viewer");

    studyControls_ = new StudyControlsGroup(this);
    // In a QToolBar the visibility of an added widget is controlled by the action addWidget
    // returns, not by the widget itself, so that action is kept for the two methods below.
    studyControlsAction_ = addWidget(studyControls_);
    studyControlsAction_->setVisible(false);
}

void HeaderBar::setStudyControlsVisible(bool visible) {
    studyControlsAction_->setVisible(visible);
}

bool HeaderBar::studyControlsVisible() const {
    // Reports the action's own flag, which can be true even while the whole toolbar is hidden.
    return studyControlsAction_->isVisible();
}

QAction* HeaderBar::addToolAction(const QString& text, const QIcon& icon, const QString& toolTip) {
    // The toolbar owns the new action, so the stored pointers are valid as long as the bar exists
    // and must not be deleted separately.
    QAction* action = addAction(icon, text);
    action->setToolTip(toolTip);
    return action;
}

}  // namespace velk
