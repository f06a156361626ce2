#pragma once

#include "imaging/core/DataNode.h"
#include "imaging/core/Image.h"
#include "imaging/core/LevelWindow.h"
#include "imaging/core/Subscription.h"
#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ToolModeTable.h"
#include "viewer/state/ViewMode.h"
#include "viewer/state/ViewingState.h"
#include "viewer/state/ViewportLayout.h"
#include "viewer/study/OrthancImageLoadResult.h"
#include "viewer/study/StudyLoadControl.h"
#include "viewer/study/StudyLoadGuard.h"
#include "viewer/study/VolumeCacheLoad.h"

#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QCloseEvent;
class QFileSystemWatcher;
class QGridLayout;
class QLabel;
class QTimer;

namespace velk {

class HeaderBar;
class LoadingOverlay;
class MprGuideOverlay;
class PrivateSessionFolder;
class StudyBrowserWidget;
class ToolRail;
class VelkApiClient;
struct DicomFallbackDisplay;
struct ShortcutBinding;
struct TwoDOrientationFlags;
class ViewerHeader;
class ViewportSet;

namespace img {
class DataStorage;
class LevelWindowSlider;
class RenderingManager;
}  // namespace img

// The workspace window of one signed-in run. It glues: each member gathers the state (the
// plain structs below), calls the unit that does the work and updates the widgets. Slow work
// runs on the thread pool and comes back through watchers owned by the window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using MprPlane = velk::MprPlane;

    // Throws std::runtime_error "Unable to create the private viewer session cache" when the
    // private session folder cannot be made, and lets the std::invalid_argument of the storage
    // scope through when the signed-in user lacks an organization or user id.
    MainWindow(std::shared_ptr<img::DataStorage> dataStorage, const QString& appConfigDir,
               std::shared_ptr<VelkApiClient> client, bool previousSessionCrashed,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The study road (MainWindowStudyRoad.cpp).
    void openStudy(const QString& orthancId, const QString& studyUID, const QString& patientName,
                   const QString& modality, const QString& studyDate);
    void closeStudy();
    void cancelStudyLoading();

    // Viewports and layouts (MainWindowViewports.cpp, MainWindowLayouts.cpp).
    void applyViewportLayout(ViewportLayout layout, ViewportSlot primary);
    void setLayout(ViewportLayout layout);
    void toggleMaximisedViewport(MprPlane plane);
    void setActivePlane(MprPlane plane);
    void refreshGuideOverlays();

    // The view mode (MainWindowViewMode.cpp).
    void setViewMode(ViewMode mode, const QString& note);

    // Tools (MainWindowViewer.cpp).
    void setToolMode(ToolMode mode);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onStudyDoubleClicked(const QString& orthancId, const QString& studyUID,
                              const QString& patientName, const QString& modality,
                              const QString& studyDate);
    void onRetryFromOrthanc();
    void onShowDiagnostics(bool visible);
    void onSettingsRequested();
    void onOpenWordReport();
    void onWordDocumentChanged();
    void saveChangedWordDocument();
    void onWindowLevelChanged(velk::img::LevelWindow lw);

private:
    using Ticket = StudyLoadGuard::Ticket;

    // Construction (MainWindow.cpp, MainWindowViewerArea.cpp, MainWindowHeaderBar.cpp).
    void readSourcePreference();
    void buildViewerArea();
    QWidget* buildViewerColumn();
    void connectToolRail();
    void buildHeaderBar();
    void buildViewports();
    void installWindowShortcuts();

    // The shell around the viewer (MainWindowShell.cpp).
    void updateLoadingOverlay(const QString& detail, int done, int total);
    void signOut();
    void promptRecoverSession();
    void flushTelemetry();
    void openDicomFolder();

    // Layouts (MainWindowLayouts.cpp).
    void syncLayoutButtons();
    void configureViewportsForStudyMode();

    // The study road (MainWindowStudyRoad.cpp).
    bool isLoadTicketCurrent(const Ticket& ticket) const;
    void setBusy(bool busy, const QString& message);
    void showLoadFailure(const QString& message, bool retryable);

    // The volume cache and every display (MainWindowVolumeCache.cpp).
    void startVolumeCacheLoad(const Ticket& ticket);
    void onVolumeCacheLoadFinished(const Ticket& ticket, VolumeCacheLoad load);
    void displayCachedVolume(VolumeCacheLoad load);
    // The display of a loaded image that both roads share, after their own checks.
    void displayLoadedImage(const img::ImagePtr& image, const DicomFallbackDisplay& display,
                            const QString& statusText);
    void showLoadedImage(const img::ImagePtr& image, const QString& nodeName);
    void resetViewerState();
    void resetStudyControls();

    // What a display needs of the crosshair, window/level, tools and 3D panel
    // (MainWindowViewer.cpp).
    void centreCrosshair();
    void resetWindowLevel();
    void applyImageLookupTable();
    void applyInteractionScheme();
    void updateVolumePanel(const img::ImagePtr& image);
    void reset3DCamera();
    void refreshSliceIndicators();
    void updateViewportCursors();
    void applyThickSlab();
    void syncFlipButtons();

    // The reading tools' hooks on the study road (MainWindowReading.cpp).
    void loadRecentStudies();
    void recoverLastSession();
    void loadMeasurements();
    void loadKeyImages();
    void loadFindings();
    void restoreReadingState();
    void saveHangingProtocol();
    void saveSessionState();
    void rememberRecentStudy(const QString& orthancId, const QString& studyInstanceUID,
                             const QString& patientName, const QString& modality,
                             const QString& studyDate);

    // Services.
    std::shared_ptr<img::DataStorage> dataStorage_;
    std::shared_ptr<VelkApiClient> client_;
    QString appConfigDir_;
    QString storageScope_;
    QString profileDir_;
    std::filesystem::path profilePath_;
    std::unique_ptr<PrivateSessionFolder> sessionFolder_;
    bool previousSessionCrashed_ = false;

    // State.
    OpenStudy study_;
    StudyLoadControl load_;
    ViewingState viewing_;
    MprState mpr_;

    // Viewports.
    img::RenderingManager* rendering_ = nullptr;
    ViewCoordinator cameras_;
    std::unique_ptr<ViewportSet> viewports_;
    QWidget* viewportGridHost_ = nullptr;
    QGridLayout* viewportGrid_ = nullptr;
    img::LevelWindowSlider* levelWindowSlider_ = nullptr;
    img::Subscription levelWindowSubscription_;
    img::DataNodePtr imageNode_;

    // Shell widgets.
    StudyBrowserWidget* studyBrowser_ = nullptr;
    HeaderBar* headerBar_ = nullptr;
    ViewerHeader* viewerHeader_ = nullptr;
    LoadingOverlay* loadingOverlay_ = nullptr;
    ToolRail* toolRail_ = nullptr;
    QLabel* statusLabel_ = nullptr;

    // Reading tools' plumbing.
    QFileSystemWatcher* wordFileWatcher_ = nullptr;
    QTimer* wordSaveTimer_ = nullptr;

    QTimer* telemetryTimer_ = nullptr;

    // Window/level presets, tones, thick slab, 2D orientation, view resets and the keys
    // (MainWindowDisplay.cpp, MainWindowShortcuts.cpp).
    void connectDisplayControls();
    void applyWindowPreset(int n);
    void toggleInvertTones();
    void toggleThickSlab();
    void onSlabModeChanged(int index);
    void onSlabThicknessChanged(int value);
    void stepSlabThickness(int delta);
    void updateThickSlabLabel();
    void setSlabControlsEnabled(bool enabled);
    void toggleMirrorLeftRight();
    void toggleFlipTopBottom();
    void toggle2DFlips();
    void apply2DOrientation();
    // Shows the 2D review's image as its flags say; false outside the review.
    bool orient2DView();
    TwoDOrientationFlags twoDOrientationFlags() const;
    void fitViewsToData();
    void resetViews();
    // Back to the straight planes through the data, each fitted to its view.
    void reinitialiseMprViews(const img::ImageGeometry& bounds);
    void installShortcuts();
    std::function<void()> shortcutHandler(const ShortcutBinding& binding);
    void stepActivePlaneSlice(int delta);
    // The header's and the rail's slice steppers and the header's slice spin boxes.
    void connectSliceSteppers();
    void onSliceSpinBoxChanged(MprPlane plane, int value);
    void showKeyboardShortcuts();

    // The guide-line, rotation and overlay switches (MainWindowGuideToggles.cpp); checked is
    // the state the clicked button now shows.
    void connectGuideToggles();
    void toggleRotationMode(bool checked);
    void toggleCrosshair(bool checked);
    void toggleOverlays();

    // The 3D panel's switch, focus and camera buttons (MainWindowVolumePanel.cpp).
    void connectVolumePanel();
    void onVolumeRenderingSwitched(bool on);
    void toggleFocused3DView(bool checked);

    // The PACS road after the volume cache (MainWindowOrthancRoad.cpp).
    void startOrthancFallbackLoad(const Ticket& ticket);
    void onOrthancLoadFinished(const OrthancImageLoadResult& result);
    void rejectIncompleteSeries(const QString& message);
    void displayDicomFallbackImage(img::ImagePtr image);

    // The guide overlays over the MPR views and what their input does (MainWindowOverlays.cpp).
    void buildGuideOverlays();
    void wireGuideOverlay(MprPlane own);
    void showCrosshairMove();
    std::array<MprGuideOverlay*, 3> guideOverlays_{};
    std::array<img::Subscription, 3> sliceSubscriptions_;
};

}  // namespace velk
