// Parallel per-instance DICOM downloads through the current viewer proxy.
#include <QEventLoop>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <exception>
#include <memory>
#include <stdexcept>

#include "api/ApiJson.h"
#include "api/ApiNetworkRequest.h"
#include "api/PercentEncodePathSegment.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// The cancel flag sends no signal, so the event loop has to look at it regularly.
constexpr int kCancelPollMs = 75;
// Set on a reply aborted for its size, so that Deliver can tell this abort from any other.
constexpr char kTooLargeProperty[] = "velkResponseTooLarge";
// Qt 6.4 opens at most six HTTP/1.1 connections per host on one manager and queues the rest, so
// the call spreads its transfers over enough managers of its own that `limit` really run at once.
constexpr std::size_t kConnectionsPerManager = 6;

// One call's transfers: a queue, up to `limit` running replies, and the first failure.
class InstanceDownloadRun {
public:
    // Keeps references to the route, sink and cancel flag, which must outlive the run. The limit
    // must be at least 1, or there would be no manager to issue requests on.
    InstanceDownloadRun(const ProxyEndpoint& route, const std::vector<std::string>& ids,
                        const VelkApiClient::InstanceSink& sink,
                        const VelkApiClient::CancelFlag& cancel, std::size_t limit,
                        int transferTimeoutMs, std::uint64_t maxBytes)
        : route_(route),
          queue_(ids.begin(), ids.end()),
          sink_(sink),
          cancel_(cancel),
          limit_(limit),
          transferTimeoutMs_(transferTimeoutMs),
          maxBytes_(maxBytes),
          total_(ids.size()) {
        // Rounds up: a limit of 6 needs (6 + 5) / 6 = 1 manager, 7 needs 2 and 16 needs 3.
        const std::size_t managers = (limit + kConnectionsPerManager - 1) / kConnectionsPerManager;
        for (std::size_t i = 0; i < managers; ++i)
            managers_.push_back(std::make_unique<QNetworkAccessManager>());
    }

    // Blocks in a local event loop until each transfer has ended, then rethrows the first failure
    // outside Qt's signal delivery.
    void Run() {
        QTimer poll;
        poll.setInterval(kCancelPollMs);
        QObject::connect(&poll, &QTimer::timeout, &loop_, [this] { OnPoll(); });
        poll.start();
        StartMore();
        // A quit() before exec() has no effect, so the loop is entered only with work left. A run
        // cancelled before its start still has its queue; the first poll tick then ends the loop.
        if (!queue_.empty() || !running_.isEmpty()) loop_.exec();
        poll.stop();
        if (firstError_) std::rethrow_exception(firstError_);
    }

private:
    bool Cancelled() const { return cancel_ && cancel_->load(); }

    // Later errors are mostly aborts caused by the first one, so they must not replace it.
    void StoreError(std::exception_ptr error) {
        if (!firstError_) firstError_ = std::move(error);
    }

    void StoreCancelled() {
        StoreError(std::make_exception_ptr(VelkApiError(0, "DICOM download cancelled")));
    }

    // Tops the running transfers up to the limit, or winds the run down once it has failed or been
    // cancelled.
    void StartMore() {
        if (firstError_ || Cancelled()) {
            StoreCancelledUnlessFailed();
            AbortAll();
            if (running_.isEmpty()) loop_.quit();
            return;
        }
        while (!queue_.empty()) {
            if (static_cast<std::size_t>(running_.size()) >= limit_) return;
            // Copied, because pop_front() destroys the element.
            const std::string id = queue_.front();
            queue_.pop_front();
            Issue(id);
        }
        if (running_.isEmpty()) loop_.quit();
    }

    void StoreCancelledUnlessFailed() {
        if (!firstError_) StoreCancelled();
    }

    void Issue(const std::string& id) {
        const QUrl url(route_.baseUrl + route_.pathPrefix + "instances/" +
                           PercentEncodePathSegment(id) + "/file",
                       QUrl::TolerantMode);
        QNetworkRequest request =
            MakeApiNetworkRequest(url, {{"Accept", "application/dicom, application/octet-stream"},
                                        {"Authorization", BearerHeader(route_.token)},
                                        {"User-Agent", "VELKWorkstation/1.0"}});
        // Qt applies this to a stretch without any data, not to the whole download.
        request.setTransferTimeout(transferTimeoutMs_);
        QNetworkReply* reply = LeastBusyManager().get(request);
        // Entered before the signals are connected, so that OnFinished always finds the id.
        running_.insert(reply, id);
        WatchReplySize(reply, maxBytes_, [reply] {
            // Marked before the abort, since abort() can emit finished at once and Deliver then
            // reads the mark.
            reply->setProperty(kTooLargeProperty, true);
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, &loop_,
                         [this, reply] { OnFinished(reply); });
    }

    // Counts running replies per manager; a tie goes to the first. With a limit of 16, at most 15
    // run when this is called, so the least busy of 3 managers has at most 5 and a connection to
    // spare.
    QNetworkAccessManager& LeastBusyManager() const {
        std::vector<std::size_t> busy(managers_.size(), 0);
        for (const QNetworkReply* reply : running_.keys()) {
            for (std::size_t i = 0; i < managers_.size(); ++i)
                busy[i] += reply->manager() == managers_[i].get() ? 1 : 0;
        }
        const auto least = std::min_element(busy.begin(), busy.end()) - busy.begin();
        return *managers_[static_cast<std::size_t>(least)];
    }

    void OnFinished(QNetworkReply* reply) {
        // Taken out first, which frees the slot and hides this reply from AbortAll.
        const std::string id = running_.take(reply);
        // After a failure the remaining replies are only drained: nothing more reaches the sink,
        // and the last one ends the loop.
        if (firstError_) {
            reply->deleteLater();
            if (running_.isEmpty()) loop_.quit();
            return;
        }
        try {
            // Sink exceptions are caught here too, as none may pass through Qt's signal delivery.
            Deliver(*reply, id);
        } catch (...) {
            StoreError(std::current_exception());
        }
        // Deleted later because the reply is still emitting the signal being handled.
        reply->deleteLater();
        // Aborting can re-enter OnFinished for other replies; they drain because the error is
        // already stored.
        if (firstError_) AbortAll();
        if (queue_.empty() && running_.isEmpty()) {
            loop_.quit();
        } else if (firstError_) {
            if (running_.isEmpty()) loop_.quit();
        } else {
            StartMore();
        }
    }

    // The order of checks picks the clearest error: the size mark comes before the abort error it
    // causes, and the HTTP status before Qt's own error, so that the server's message is used.
    void Deliver(QNetworkReply& reply, const std::string& id) {
        if (Cancelled()) throw VelkApiError(0, "DICOM download cancelled");
        const int status = HttpStatusOf(reply);
        // An aborted reply is closed and has nothing left to read.
        const qint64 available = reply.isOpen() ? reply.bytesAvailable() : 0;
        if (reply.property(kTooLargeProperty).toBool() ||
            static_cast<std::uint64_t>(available) > maxBytes_) {
            throw VelkApiError(0, "A DICOM instance exceeded the workstation safety limit");
        }
        // Read once, straight into the buffer the sink receives.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
        // A failed read returns -1 and leaves the buffer empty; a short one shrinks it to what was
        // read.
        bytes.resize(static_cast<std::size_t>(
            std::max<qint64>(0, reply.read(reinterpret_cast<char*>(bytes.data()), available))));
        if (!IsSuccessStatus(status)) {
            // Wraps the buffer without copying, so it must not outlive bytes.
            const QByteArray body = QByteArray::fromRawData(
                reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
            throw VelkApiError(
                status, ExtractApiErrorMessage(body, HttpStatusFallbackText(status)).toStdString());
        }
        if (reply.error() != QNetworkReply::NoError) {
            throw VelkApiError(0, reply.errorString().toStdString());
        }
        // Counted before the call, so the sink sees 1 to total in order of completion.
        ++completed_;
        sink_(id, bytes, completed_, total_);
    }

    // An abort may finish a reply at once and change the table, hence the snapshot.
    void AbortAll() {
        const QList<QNetworkReply*> replies = running_.keys();
        for (QNetworkReply* reply : replies) {
            // The table is asked before the pointer is used, as an earlier abort may already have
            // finished this reply.
            if (running_.contains(reply) && reply->isRunning()) reply->abort();
        }
    }

    void OnPoll() {
        if (!Cancelled()) return;
        StoreCancelledUnlessFailed();
        AbortAll();
        // With replies still running, the last OnFinished quits the loop instead.
        if (running_.isEmpty()) loop_.quit();
    }

    const ProxyEndpoint& route_;
    std::deque<std::string> queue_;
    const VelkApiClient::InstanceSink& sink_;
    const VelkApiClient::CancelFlag& cancel_;
    const std::size_t limit_;
    const int transferTimeoutMs_;
    const std::uint64_t maxBytes_;
    const std::uint64_t total_;
    std::uint64_t completed_ = 0;
    // Once set, it stops new transfers and turns the run to draining.
    std::exception_ptr firstError_;
    // Declared before loop_ and so destroyed after it: replies the managers delete can no longer
    // call back through the loop's connections.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers_;
    QEventLoop loop_;
    QHash<QNetworkReply*, std::string> running_;
};

}  // namespace

// An empty list returns before the sink or sign-in is checked. The route is fixed for the whole
// call, so a later change of source does not affect transfers already queued.
void VelkApiClient::DownloadInstances(const std::vector<std::string>& instanceIds,
                                      const InstanceSink& sink, const CancelFlag& cancel,
                                      std::uint64_t concurrency) {
    if (instanceIds.empty()) return;
    if (!sink) throw std::invalid_argument("A DICOM download sink is required");
    const ProxyEndpoint route = ViewerProxyEndpoint();
    if (route.token.isEmpty()) throw VelkApiError(401, "Velk viewer session is not authenticated");
    // 0 becomes 1, and 40 becomes 16.
    const auto limit = static_cast<std::size_t>(std::clamp<std::uint64_t>(concurrency, 1, 16));
    // The one-second floor also matters for 0, which Qt would take as no timeout at all.
    InstanceDownloadRun run(route, instanceIds, sink, cancel, limit,
                            std::max(config_.downloadTimeoutMs, 1000), config_.maxDicomBytes);
    run.Run();
}

}  // namespace velk
