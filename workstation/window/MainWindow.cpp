/*
 * Brings up the window for one signed-in user and takes it down again. Construction runs in
 * dependency order: the user's identity and storage paths, the session folder, the widgets, the
 * controllers, and last the stored reading state and the shortcuts. The profile folder is named by
 * a scope made from the organization and user ids. From then on calls pass through to the
 * controllers, and closing drops the study, posts the audit event and saves the session, in that
 * order.
 */
#include "workstation/window/MainWindow.h"

#include "api/StudySourcePreference.h"
#include "api/VelkApiClient.h"
#include "app/ShellActions.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/ViewerCacheSettings.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "storage/ViewerStorageScope.h"
#include "viewer/chrome/StatusLine.h"
#include "viewer/chrome/ViewModeController.h"
#include "viewer/display/DisplayController.h"
#include "viewer/display/ThickSlabController.h"
#include "viewer/display/VolumePanelController.h"
#include "viewer/findings/FindingsController.h"
#include "viewer/keyimages/KeyImageController.h"
#include "viewer/measurements/MeasurementController.h"
#include "viewer/mpr/MprWorkspaceController.h"
#include "viewer/readingstate/ReadingStateController.h"
#include "viewer/study/StudyDisplay.h"
#include "viewer/study/StudyRoadController.h"
#include "viewer/tools/ToolController.h"
#include "viewer/viewports/ViewportSet.h"
#include "viewer/viewports/ViewportsController.h"
#include "viewer/wordreport/WordReportController.h"
#include "workstation/startup/PrivateSessionFolder.h"
#include "workstation/startup/PurgeStaleSessionWorkspaces.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace velk {

namespace {

// Converts through Qt's own 8-bit file name encoding, so that on POSIX the std::filesystem calls
// and the QFile and QDir calls name the same file even when the path has non-ASCII characters.
std::filesystem::path FileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Trimming serves only the emptiness test: a name of spaces gives "Clinical Workspace", while a
// real name is shown exactly as it came.
QString WindowTitle(const QString& organizationName) {
    const QString workspace = organizationName.trimmed().isEmpty()
                                  ? QStringLiteral("Clinical Workspace")
                                  : organizationName;
    return QStringLiteral("Velk Diagnostic Viewer \u2014 %1").arg(workspace);
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<img::DataStorage> dataStorage, const QString& appConfigDir,
                       std::shared_ptr<VelkApiClient> client, bool previousSessionCrashed,
                       QWidget* parent)
    : QMainWindow(parent),
      dataStorage_(std::move(dataStorage)),
      client_(std::move(client)),
      appConfigDir_(appConfigDir),
      previousSessionCrashed_(previousSessionCrashed) {
    // The client is used at once, so it must not be null. The scope is made before any folder is
    // created, so a user without the needed ids makes the constructor throw with nothing written
    // to disk.
    const SessionUser user = client_->CurrentUser();
    storageScope_ = MakeViewerStorageScope(user.organizationId, user.id);
    readSourcePreference();

    profileDir_ = appConfigDir_ + QStringLiteral("/profiles/") + storageScope_;
    profilePath_ = FileSystemPath(profileDir_);
    QDir().mkpath(profileDir_);

    const QString temporaryDirectory =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // The purge runs before this session's own folder exists, so it cannot come across it.
    PurgeStaleSessionWorkspaces(FileSystemPath(temporaryDirectory));
    sessionFolder_ = std::make_unique<PrivateSessionFolder>(temporaryDirectory);

    // A retention below one day means that nothing is kept between runs. The files go before the
    // reading state is loaded further down; removing a file that does not exist simply returns
    // false.
    if (ReadViewerCacheRetentionDays(QSettings()) < 1) {
        QFile::remove(profileDir_ + QStringLiteral("/session.json"));
        QFile::remove(profileDir_ + QStringLiteral("/recent-studies.json"));
    }

    setWindowTitle(WindowTitle(user.organizationName));
    setMinimumSize(1100, 700);

    buildViewerArea();
    buildHeaderBar();
    statusLabel_ = new StatusLine(QStringLiteral("Ready"), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(statusLabel_, 1);
    buildControllers();
    connectHeaderBar();

    readingState_->loadRecentStudies();
    installWindowShortcuts();
    installShortcuts();

    // The timer fires from the event loop, so the prompt waits until the constructor has returned.
    // With this as the context object, the call is dropped if the window is destroyed within the
    // 500 ms.
    if (previousSessionCrashed_) {
        QTimer::singleShot(500, this, [this] {
            shell_->promptRecoverSession([this] { readingState_->recoverLastSession(); });
        });
    }
}

// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types. The controller includes above are needed for this even where no
// other line uses them.
MainWindow::~MainWindow() = default;

void MainWindow::readSourcePreference() {
    const QString organizationId = client_->CurrentUser().organizationId;
    const QSettings settings;
    const int stored =
        settings
            .value(settings::LocalNodeKey(organizationId, settings::kSourcePreference),
                   settings::kSourcePreferenceDefault)
            .toInt();
    // Starting from Automatic and accepting only known numbers means that a stored value matching
    // neither Cloud nor LocalNode ends as Automatic, not as an invalid enum value.
    StudySourcePreference preference = StudySourcePreference::Automatic;
    if (stored == static_cast<int>(StudySourcePreference::Cloud)) {
        preference = StudySourcePreference::Cloud;
    } else if (stored == static_cast<int>(StudySourcePreference::LocalNode)) {
        preference = StudySourcePreference::LocalNode;
    }
    client_->SetSourcePreference(
        static_cast<int>(preference),
        settings.value(settings::LocalNodeKey(organizationId, settings::kClinicId)).toString());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The running load is dropped before the audit post, whose wait runs the event loop and
    // would otherwise let a load finishing meanwhile show its study in the closing window.
    closeStudy();
    // A window whose client is no longer signed in closes without the audit event.
    if (client_->IsAuthenticated()) client_->PostViewerAudit(QStringLiteral("SESSION_END"));
    readingState_->saveSessionState();
    // No result of the steps above is consulted, so the close is not refused here.
    event->accept();
}

void MainWindow::openStudy(const QString& orthancId, const QString& studyUID,
                           const QString& patientName, const QString& modality,
                           const QString& studyDate) {
    studyRoad_->openStudy(orthancId, studyUID, patientName, modality, studyDate);
}

// closeEvent calls this whether or not a study is open, so the controller has to accept a call
// with nothing to close.
void MainWindow::closeStudy() {
    studyRoad_->closeStudy();
}

// Like the other forwarding methods, this uses its controller without a null check and may run
// only once the controllers have been built.
void MainWindow::setLayout(ViewportLayout layout) {
    viewportLayouts_->setLayout(layout);
}

void MainWindow::toggleMaximisedViewport(MprPlane plane) {
    viewportLayouts_->toggleMaximisedViewport(plane);
}

void MainWindow::setActivePlane(MprPlane plane) {
    mprWorkspace_->setActivePlane(plane);
}

void MainWindow::setToolMode(ToolMode mode) {
    tools_->setToolMode(mode);
}

}  // namespace velk
