#pragma once

#include "viewer/mpr/MprPlane.h"
#include "viewer/mpr/MprState.h"
#include "viewer/mpr/ViewCoordinator.h"
#include "viewer/state/OpenStudy.h"
#include "viewer/state/ToolModeTable.h"
#include "viewer/state/ViewingState.h"
#include "viewer/state/ViewportLayout.h"
#include "viewer/study/StudyLoadControl.h"

#include <QMainWindow>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QCloseEvent;
class QGridLayout;
class QLabel;

namespace velk {

class DisplayController;
class FindingsController;
class HeaderBar;
class KeyImageController;
class LoadingOverlay;
class MeasurementController;
class MprWorkspaceController;
class PrivateSessionFolder;
class ReadingStateController;
class ShellActions;
class StudyBrowserWidget;
class StudyDisplay;
class StudyRoadController;
class ThickSlabController;
class ToolController;
class ToolRail;
class VelkApiClient;
class ViewModeController;
class ViewerHeader;
class ViewportSet;
class ViewportsController;
class VolumePanelController;
class WordReportController;
struct ShortcutBinding;

namespace img {
class DataStorage;
class LevelWindowSlider;
class RenderingManager;
}  // namespace img

// The workspace window of one signed-in run. It builds the widgets, the state objects and the
// controllers that own each concern, and wires them; its entry points, for the study list,
// the keys, the viewports and the window's tests, forward to the controller whose work they
// are.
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

    void openStudy(const QString& orthancId, const QString& studyUID, const QString& patientName,
                   const QString& modality, const QString& studyDate);
    void closeStudy();

    void setLayout(ViewportLayout layout);
    void toggleMaximisedViewport(MprPlane plane);
    void setActivePlane(MprPlane plane);
    void setToolMode(ToolMode mode);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void readSourcePreference();
    void buildViewerArea();
    QWidget* buildViewerColumn();
    void buildHeaderBar();
    void buildControllers();
    void connectHeaderBar();
    void installWindowShortcuts();
    void installShortcuts();
    std::function<void()> shortcutHandler(const ShortcutBinding& binding);
    void showKeyboardShortcuts();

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

    // Widgets.
    img::RenderingManager* rendering_ = nullptr;
    ViewCoordinator cameras_;
    std::unique_ptr<ViewportSet> viewports_;
    QWidget* viewportGridHost_ = nullptr;
    QGridLayout* viewportGrid_ = nullptr;
    img::LevelWindowSlider* levelWindowSlider_ = nullptr;
    StudyBrowserWidget* studyBrowser_ = nullptr;
    HeaderBar* headerBar_ = nullptr;
    ViewerHeader* viewerHeader_ = nullptr;
    LoadingOverlay* loadingOverlay_ = nullptr;
    ToolRail* toolRail_ = nullptr;
    QLabel* statusLabel_ = nullptr;

    // Controllers, one per concern; they go before the state and the widgets they observe.
    std::unique_ptr<ToolController> tools_;
    std::unique_ptr<ViewportsController> viewportLayouts_;
    std::unique_ptr<MprWorkspaceController> mprWorkspace_;
    std::unique_ptr<ThickSlabController> thickSlab_;
    std::unique_ptr<VolumePanelController> volumePanel_;
    std::unique_ptr<DisplayController> display_;
    std::unique_ptr<ViewModeController> viewModes_;
    std::unique_ptr<MeasurementController> measurements_;
    std::unique_ptr<FindingsController> findings_;
    std::unique_ptr<KeyImageController> keyImages_;
    std::unique_ptr<ReadingStateController> readingState_;
    std::unique_ptr<WordReportController> wordReport_;
    std::unique_ptr<StudyDisplay> studyDisplay_;
    std::unique_ptr<StudyRoadController> studyRoad_;
    std::unique_ptr<ShellActions> shell_;
};

}  // namespace velk
