#include "workstation/window/MainWindow.h"

#include "api/StudySourcePreference.h"
#include "api/VelkApiClient.h"
#include "app/settings/SettingsKeys.h"
#include "app/settings/ViewerCacheSettings.h"
#include "imaging/core/DataStorage.h"
#include "imaging/views/LevelWindowSlider.h"
#include "imaging/views/RenderingManager.h"
#include "storage/ViewerStorageScope.h"
#include "viewer/viewports/ViewportSet.h"
#include "workstation/startup/PrivateSessionFolder.h"
#include "workstation/startup/PurgeStaleSessionWorkspaces.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace velk {

namespace {

std::filesystem::path FileSystemPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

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
    const SessionUser user = client_->CurrentUser();
    storageScope_ = MakeViewerStorageScope(user.organizationId, user.id);
    readSourcePreference();

    profileDir_ = appConfigDir_ + QStringLiteral("/profiles/") + storageScope_;
    profilePath_ = FileSystemPath(profileDir_);
    QDir().mkpath(profileDir_);

    const QString temporaryDirectory =
        QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    PurgeStaleSessionWorkspaces(FileSystemPath(temporaryDirectory));
    sessionFolder_ = std::make_unique<PrivateSessionFolder>(temporaryDirectory);

    if (ReadViewerCacheRetentionDays(QSettings()) < 1) {
        QFile::remove(profileDir_ + QStringLiteral("/session.json"));
        QFile::remove(profileDir_ + QStringLiteral("/recent-studies.json"));
    }

    setWindowTitle(WindowTitle(user.organizationName));
    setMinimumSize(1100, 700);

    buildViewerArea();
    buildHeaderBar();

    statusLabel_ = new QLabel(QStringLiteral("Ready"), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(statusLabel_, 1);

    loadRecentStudies();

    wordFileWatcher_ = new QFileSystemWatcher(this);
    wordSaveTimer_ = new QTimer(this);
    wordSaveTimer_->setSingleShot(true);
    wordSaveTimer_->setInterval(1500);
    connect(wordFileWatcher_, &QFileSystemWatcher::fileChanged, this,
            &MainWindow::onWordDocumentChanged);
    connect(wordFileWatcher_, &QFileSystemWatcher::directoryChanged, this,
            &MainWindow::onWordDocumentChanged);
    connect(wordSaveTimer_, &QTimer::timeout, this, &MainWindow::saveChangedWordDocument);

    telemetryTimer_ = new QTimer(this);
    telemetryTimer_->setInterval(5000);
    connect(telemetryTimer_, &QTimer::timeout, this, &MainWindow::flushTelemetry);
    telemetryTimer_->start();

    installWindowShortcuts();
    installShortcuts();

    if (previousSessionCrashed_) {
        QTimer::singleShot(500, this, &MainWindow::promptRecoverSession);
    }
}

MainWindow::~MainWindow() = default;

void MainWindow::readSourcePreference() {
    const QString organizationId = client_->CurrentUser().organizationId;
    const QSettings settings;
    const int stored =
        settings
            .value(settings::LocalNodeKey(organizationId, settings::kSourcePreference),
                   settings::kSourcePreferenceDefault)
            .toInt();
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
    if (client_->IsAuthenticated()) client_->PostViewerAudit(QStringLiteral("SESSION_END"));
    saveSessionState();
    event->accept();
}

void MainWindow::onStudyDoubleClicked(const QString& orthancId, const QString& studyUID,
                                      const QString& patientName, const QString& modality,
                                      const QString& studyDate) {
    openStudy(orthancId, studyUID, patientName, modality, studyDate);
}

void MainWindow::onWindowLevelChanged(img::LevelWindow lw) {
    viewing_.levelWindow = lw;
    // The corner annotations name the level window: a drag must not leave them stale. The 3D
    // view's picture does not depend on it.
    refreshGuideOverlays();
    rendering_->requestUpdateSliceViews();
}

}  // namespace velk
