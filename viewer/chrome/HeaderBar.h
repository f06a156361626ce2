#pragma once

#include <QString>
#include <QToolBar>

class QAction;
class QLabel;

namespace velk {

class StudyControlsGroup;

// Who is signed in, as the header bar names it.
struct SignedInWorkspace {
    QString organizationName;
    QString userName;
    QString email;
    QString baseUrl;  // the gateway the session was authenticated through
};

// The window's top tool bar: logo, workspace label, the window-wide actions and the study
// controls group. It connects nothing; the window connects the actions to its members.
class HeaderBar : public QToolBar {
    Q_OBJECT
public:
    explicit HeaderBar(const SignedInWorkspace& workspace, QWidget* parent = nullptr);

    QLabel* logo() const { return logo_; }
    QLabel* workspaceLabel() const { return workspaceLabel_; }
    QAction* studiesAction() const { return studies_; }
    QAction* retryFromPacsAction() const { return retryFromPacs_; }
    QAction* reportInWordAction() const { return reportInWord_; }
    QAction* diagnosticsAction() const { return diagnostics_; }
    QAction* settingsAction() const { return settings_; }
    QAction* signOutAction() const { return signOut_; }
    StudyControlsGroup* studyControls() const { return studyControls_; }

    // A tool bar shows a widget through its action, never through the widget itself.
    void setStudyControlsVisible(bool visible);
    bool studyControlsVisible() const;

private:
    QAction* addToolAction(const QString& text, const QIcon& icon, const QString& toolTip);

    QLabel* logo_ = nullptr;
    QLabel* workspaceLabel_ = nullptr;
    QAction* studies_ = nullptr;
    QAction* retryFromPacs_ = nullptr;
    QAction* reportInWord_ = nullptr;
    QAction* diagnostics_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* signOut_ = nullptr;
    StudyControlsGroup* studyControls_ = nullptr;
    QAction* studyControlsAction_ = nullptr;
};

}  // namespace velk
