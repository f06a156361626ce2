/*
 * Chains two pool tasks through the event loop: the series listing, whose finish runs the chooser,
 * and the load of the chosen series. A third task reads the archive ahead, and its future is
 * passed into the load. The future watchers bring each result back to this object's thread, where
 * staleness is tested before the result is used. Every path that ends the chain calls deleteLater,
 * so the creator just connects the signals and calls start once.
 */
#include "viewer/study/OrthancFallbackLoad.h"

#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>
#include <utility>

#include "api/VelkApiClient.h"
#include "core/Logger.h"
#include "viewer/study/BackgroundFailureText.h"
#include "viewer/study/LoadStudyFromOrthanc.h"
#include "viewer/study/SeriesChoice.h"
namespace velk {
namespace {

// Runs on a pool thread. An exception from the client is kept in the future and comes out again at
// listing_.result() in onSeriesListed.
std::vector<OrthancSeriesSummary> ListSeriesForFallback(std::shared_ptr<VelkApiClient> client,
                                                        QString studyOrthancId) {
    return client->ListStudySeries(studyOrthancId.toStdString());
}

}  // namespace

OrthancFallbackLoad::OrthancFallbackLoad(OrthancFallbackInputs inputs, IsCurrent isCurrent,
                                         ChooseSeries choose, QObject* parent)
    : QObject(parent),
      inputs_(std::move(inputs)),
      isCurrent_(std::move(isCurrent)),
      choose_(std::move(choose)) {
    // Connected before start() sets a future, so that even a listing that finishes at once is
    // noticed.
    connect(&listing_, &QFutureWatcherBase::finished, this, &OrthancFallbackLoad::onSeriesListed);
    connect(&load_, &QFutureWatcherBase::finished, this, &OrthancFallbackLoad::onLoadFinished);
}

void OrthancFallbackLoad::start() {
    listing_.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &ListSeriesForFallback,
                                         inputs_.client, inputs_.studyOrthancId));
    // A study archived before is read while the PACS answers; the load decides if it counts.
    preload_ = QtConcurrent::run(QThreadPool::globalInstance(), &PreloadStudyArchive,
                                 inputs_.storageScope, inputs_.sessionFolder, inputs_.cache,
                                 inputs_.studyOrthancId, inputs_.studyInstanceUID, inputs_.cancel);
}

void OrthancFallbackLoad::onSeriesListed() {
    // Tested before result() is called, so a stale listing that failed is dropped without its
    // error being shown.
    if (!isCurrent_()) {
        LogFields fields;
        AddLogField(fields, "studyInstanceUID", inputs_.studyInstanceUID.toStdString());
        Logger::Instance().Info("MainWindow", "Discarded stale Orthanc series-list result", fields);
        deleteLater();
        return;
    }
    try {
        const std::vector<OrthancSeriesSummary> series = listing_.result();
        // A study whose series all lack instances ends here: the throw lands in the handler below
        // and is reported through failed.
        if (FindLoadableSeries(series).loadable.empty()) {
            throw std::runtime_error("Orthanc study contains no loadable series.");
        }
        const std::optional<OrthancSeriesSummary> chosen = choose_(series);
        if (!chosen) {
            emit failed(QStringLiteral("Series selection cancelled. No images were loaded."));
            deleteLater();
            return;
        }
        // The chooser ran its own event loop: the user may have moved on meanwhile.
        if (!isCurrent_()) {
            deleteLater();
            return;
        }
        startLoad(*chosen);
    } catch (const std::exception& error) {
        emit failed(DescribeBackgroundFailure(error));
        deleteLater();
    } catch (...) {
        emit failed(QStringLiteral("Unknown exception while loading the Orthanc series list"));
        deleteLater();
    }
}

// Emits loadStarted before the task is queued, so the receiver's busy state is in place before the
// first progress text arrives.
void OrthancFallbackLoad::startLoad(const OrthancSeriesSummary& series) {
    emit loadStarted();
    // The task may outlive this object: progress is posted only while it still exists.
    const QPointer<OrthancFallbackLoad> self(this);
    LoadProgressCallback relay = [self](const QString& text, int done, int total) {
        if (!self) return;
        // The callback runs on the load's pool thread; the queued call moves the signal to this
        // object's thread, where slots may touch widgets.
        QMetaObject::invokeMethod(
            self.data(),
            [self, text, done, total] {
                if (self) emit self->progress(text, done, total);
            },
            Qt::QueuedConnection);
    };
    // RunLoadStudyFromOrthanc turns exceptions into a result status, which is why onLoadFinished
    // reads the result without a try block. The exchange leaves an empty future in preload_.
    load_.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), &RunLoadStudyFromOrthanc,
                                      inputs_.client, inputs_.storageScope, inputs_.sessionFolder,
                                      inputs_.cache, inputs_.studyOrthancId,
                                      inputs_.studyInstanceUID, series, inputs_.cancel,
                                      std::move(relay), std::exchange(preload_, {})));
}

void OrthancFallbackLoad::onLoadFinished() {
    if (!isCurrent_()) {
        LogFields fields;
        AddLogField(fields, "studyInstanceUID", inputs_.studyInstanceUID.toStdString());
        Logger::Instance().Info("MainWindow", "Discarded stale Orthanc study load result", fields);
    } else {
        emit loaded(load_.result());
    }
    // Deferred deletion, because this slot is running inside a signal of load_, which is a member
    // of this object.
    deleteLater();
}

}  // namespace velk
