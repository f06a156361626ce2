#pragma once

#include "imaging/core/Image.h"
#include "viewer/study/OrthancImageLoadResult.h"
#include "viewer/study/StudyLoadControl.h"
#include "viewer/study/StudyLoadGuard.h"
#include "viewer/study/ViewerCacheChoice.h"
#include "viewer/study/VolumeCacheLoad.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QWidget;

namespace velk {

class LoadingOverlay;
class ReadingStateController;
class StudyDisplay;
class VelkApiClient;
class ViewModeController;
class ViewportSet;
struct OpenStudy;

namespace img {
class RenderingManager;
}

// The road of a study from the list to the screen: one load at a time, each with its ticket
// and cancel flag; the volume cache first, the PACS after it; the busy state, the failures
// and the retry; and the display of what arrived, unless the window has moved on meanwhile.
class StudyRoadController : public QObject {
    Q_OBJECT
public:
    struct Services {
        std::shared_ptr<VelkApiClient> client;
        QString storageScope;
        QString sessionFolder;
        // The viewer cache as the settings give it now: its folder for the volume cache, all
        // of it for the PACS road's archive.
        std::function<ViewerCacheChoice()> readCacheChoice;
    };
    struct Widgets {
        QWidget& dialogParent;
        QWidget& studyBrowser;
        QAction& retryFromPacs;
        QAction& reportInWord;
        LoadingOverlay& loadingOverlay;
        ViewportSet& viewports;
        QLabel& status;
    };
    struct Parts {
        StudyDisplay& display;
        ViewModeController& viewModes;
        ReadingStateController& readingState;
        img::RenderingManager& rendering;
    };

    StudyRoadController(OpenStudy& study, StudyLoadControl& load, Services services,
                        const Widgets& widgets, const Parts& parts, QObject* parent = nullptr);

    void openStudy(const QString& orthancId, const QString& studyUID, const QString& patientName,
                   const QString& modality, const QString& studyDate);
    void closeStudy();
    void cancelStudyLoading();
    void onRetryFromOrthanc();

private:
    using Ticket = StudyLoadGuard::Ticket;

    bool isLoadTicketCurrent(const Ticket& ticket) const;
    void setBusy(bool busy, const QString& message);
    void showLoadFailure(const QString& message, bool retryable);
    void dropStudy();

    void startVolumeCacheLoad(const Ticket& ticket);
    void onVolumeCacheLoadFinished(const Ticket& ticket, VolumeCacheLoad load);
    void displayCachedVolume(VolumeCacheLoad load);

    void startOrthancFallbackLoad(const Ticket& ticket);
    void onOrthancLoadFinished(const OrthancImageLoadResult& result);
    // status: Incomplete or Inconsistent, whose warnings differ.
    void rejectIncompleteSeries(OrthancLoadStatus status, const QString& message);
    void displayDicomFallbackImage(const img::ImagePtr& image, std::size_t seriesImages);

    OpenStudy& study_;
    StudyLoadControl& load_;
    Services services_;
    Widgets widgets_;
    Parts parts_;
};

}  // namespace velk
