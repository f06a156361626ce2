#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "api/OrthancSeriesSummary.h"
#include "viewer/study/ArchivedSeriesPreload.h"
#include "viewer/study/OrthancImageLoadResult.h"
#include "viewer/study/ViewerCacheChoice.h"

namespace velk {

class VelkApiClient;

// What the PACS road copies from the window when it starts.
struct OrthancFallbackInputs {
    std::shared_ptr<VelkApiClient> client;
    QString storageScope;
    QString sessionFolder;
    ViewerCacheChoice cache;
    QString studyOrthancId;
    QString studyInstanceUID;
    LoadCancelFlag cancel;
};

// The PACS road after the volume cache: lists the study's series on the thread pool (and reads
// the study's archive ahead beside it), lets the chooser pick one on the GUI thread, then
// downloads and loads it on the pool. Each result is checked with isCurrent when it arrives
// and dropped (with one log line for the listing and the load) once the window has moved on.
// Made per load; it deletes itself when done.
class OrthancFallbackLoad : public QObject {
    Q_OBJECT

public:
    using IsCurrent = std::function<bool()>;
    using ChooseSeries = std::function<std::optional<OrthancSeriesSummary>(
        const std::vector<OrthancSeriesSummary>&)>;

    OrthancFallbackLoad(OrthancFallbackInputs inputs, IsCurrent isCurrent, ChooseSeries choose,
                        QObject* parent);

    // Starts the series listing; everything else arrives through the signals.
    void start();

signals:
    // A series was chosen and its download starts ("Loading selected DICOM series from ...").
    void loadStarted();
    // The overlay's progress, delivered on the GUI thread.
    void progress(const QString& text, int done, int total);
    // The listing or the choice failed; the load can be retried from the PACS.
    void failed(const QString& message);
    // The load task's result, for the current load only.
    void loaded(const velk::OrthancImageLoadResult& result);

private:
    void onSeriesListed();
    void onLoadFinished();
    void startLoad(const OrthancSeriesSummary& series);

    OrthancFallbackInputs inputs_;
    IsCurrent isCurrent_;
    ChooseSeries choose_;
    QFutureWatcher<std::vector<OrthancSeriesSummary>> listing_;
    QFutureWatcher<OrthancImageLoadResult> load_;
    // Handed to the load, so that only it holds the preloaded volume.
    QFuture<ArchivedSeriesPreload> preload_;
};

}  // namespace velk
