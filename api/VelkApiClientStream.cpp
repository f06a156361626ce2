// The DICOMweb Retrieve Series stream, split into instances while it arrives.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>

#include "api/ApiNetworkRequest.h"
#include "api/MultipartRelatedParser.h"
#include "api/PercentEncodePathSegment.h"
#include "api/VelkApiClient.h"

namespace velk {
namespace {

// Downloads a series as one multipart response and hands each instance to a sink while the rest is
// still arriving. RetrieveSeriesDicomWeb runs the request on a local event loop; incoming bytes go
// to SeriesStreamRun, whose parser calls the sink. Errors raised in callbacks are stored, stop the
// transfer and are rethrown after the loop, and the cancel flag is polled every 75 ms. The call
// succeeds only if the delivered count equals the expected one. Instances already passed to the
// sink are not taken back on failure.
constexpr int kCancelPollMs = 75;
constexpr qint64 kStreamReadBufferBytes = 2 * 1024 * 1024;

// The state of one stream; the parser starts only once a 2xx status has arrived, so an error
// page is never taken for instances.
class SeriesStreamRun {
public:
    // The reply, id list and sink are held by reference and must outlive this object.
    SeriesStreamRun(QNetworkReply& reply, const std::vector<std::string>& expectedIds,
                    const VelkApiClient::PartSink& sink, std::uint64_t maxBytes)
        : reply_(reply), expectedIds_(expectedIds), sink_(sink), maxBytes_(maxBytes) {}

    // Bytes are counted before they are parsed, so the block that crosses the limit is dropped
    // whole. With a limit of 100, blocks of 60 and 50 reach 110, and only the first is parsed.
    void OnBytes(const QByteArray& bytes) {
        received_ += static_cast<std::uint64_t>(bytes.size());
        if (received_ > maxBytes_) {
            tooLarge_ = true;
            reply_.abort();
            return;
        }
        Guard([&] {
            if (ParserReady())
                parser_->Feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        });
    }

    // Meant for after the last OnBytes. With an empty 2xx body the parser is first created here,
    // so a missing boundary is still reported.
    void OnFinalPass() {
        Guard([&] {
            if (ParserReady()) parser_->Finish();
        });
    }

    // Keeps exceptions from passing through Qt's signal delivery, which does not support them. The
    // first error is kept and later steps are skipped.
    void Guard(const std::function<void()>& step) {
        if (storedError_) return;
        try {
            step();
        } catch (...) {
            // Stored before the abort, because aborting can emit signals that come back into
            // Guard.
            storedError_ = std::current_exception();
            reply_.abort();
        }
    }

    void MarkTooLarge() {
        tooLarge_ = true;
        reply_.abort();
    }

    bool TooLarge() const { return tooLarge_ || received_ > maxBytes_; }
    std::exception_ptr StoredError() const { return storedError_; }
    std::uint64_t Delivered() const { return parser_ ? parser_->Delivered() : 0; }

private:
    // False while the body is not a 2xx multipart answer; throws when it lacks a boundary.
    bool ParserReady() {
        if (parser_) return true;
        // Bytes of an error page are counted towards the limit but never parsed.
        if (!IsSuccessStatus(HttpStatusOf(reply_))) return false;
        const auto boundary = MultipartRelatedParser::BoundaryFromContentType(
            reply_.header(QNetworkRequest::ContentTypeHeader).toString().toStdString());
        if (!boundary)
            throw VelkApiError(0, "DICOMweb response did not include a multipart boundary");
        parser_.emplace(
            *boundary, expectedIds_.size(),
            [this](const std::uint8_t* data, std::uint64_t size, std::uint64_t ordinal) {
                // Ordinals start at 1, so part 1 gets expectedIds_[0]. Ids are matched by
                // position, so the list must be in the order in which the server sends the
                // instances.
                sink_(expectedIds_[ordinal - 1], data, size, ordinal, expectedIds_.size());
            });
        return true;
    }

    QNetworkReply& reply_;
    const std::vector<std::string>& expectedIds_;
    const VelkApiClient::PartSink& sink_;
    const std::uint64_t maxBytes_;
    std::uint64_t received_ = 0;
    bool tooLarge_ = false;
    std::exception_ptr storedError_;
    std::optional<MultipartRelatedParser> parser_;
};

}  // namespace

void VelkApiClient::RetrieveSeriesDicomWeb(const std::string& studyInstanceUID,
                                           const std::string& seriesInstanceUID,
                                           const std::vector<std::string>& expectedInstanceIds,
                                           const PartSink& sink, const StreamProgress& progress,
                                           const CancelFlag& cancel) {
    if (studyInstanceUID.empty() || seriesInstanceUID.empty()) {
        throw std::invalid_argument("Streaming DICOMweb retrieval requires study and series UIDs");
    }
    // An empty list is refused here because the final count check would otherwise accept a
    // response with no instances at all.
    if (expectedInstanceIds.empty() || !sink) {
        throw std::invalid_argument(
            "Streaming DICOMweb retrieval requires expected instances and a sink");
    }
    // Taken once, so the whole stream uses the same address and token.
    const ProxyEndpoint route = ViewerProxyEndpoint();
    // ViewerProxyEndpoint picks the node only with a token, but returns the cloud token unchecked,
    // so this guards the cloud route.
    if (route.token.isEmpty()) throw VelkApiError(401, "Velk viewer session is not authenticated");

    const QUrl url(route.baseUrl + route.pathPrefix + "dicom-web/studies/" +
                       PercentEncodePathSegment(studyInstanceUID) + "/series/" +
                       PercentEncodePathSegment(seriesInstanceUID),
                   QUrl::TolerantMode);
    QNetworkRequest request = MakeApiNetworkRequest(
        url, {{"Accept", R"(multipart/related; type="application/dicom"; transfer-syntax=*)"},
              {"Authorization", BearerHeader(route.token)},
              {"User-Agent", "VELKWorkstation/1.0"}});
    // Qt applies this to time without any transferred bytes, not to the total, so a long series
    // may run on as long as data keeps coming.
    request.setTransferTimeout(std::max(config_.downloadTimeoutMs, 1000));

    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    // Without a bound the network thread queues the whole series while the sink writes.
    reply->setReadBufferSize(kStreamReadBufferBytes);
    const std::uint64_t maxBytes = config_.maxDicomBytes;
    SeriesStreamRun run(*reply, expectedInstanceIds, sink, maxBytes);
    // An empty flag means that the download cannot be cancelled.
    const auto cancelled = [&cancel] { return cancel && cancel->load(); };

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kCancelPollMs);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [&] { run.OnBytes(reply->readAll()); });
    WatchReplySize(reply, maxBytes, [&] { run.MarkTooLarge(); });
    if (progress) {
        // Guarded like the parser, so a progress callback that throws also stops the download.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [&](qint64 r, qint64 t) { run.Guard([&] { progress(r, t); }); });
    }
    // The sink runs on this thread too, so a cancel request is noticed only after the current sink
    // call returns.
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (cancelled()) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    poll.start();
    if (!reply->isFinished()) loop.exec();
    poll.stop();

    // An aborted reply is closed and has nothing left to read.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = HttpStatusOf(*reply);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // Bytes still buffered when the reply finished must reach the parser before Finish is called.
    if (!rest.isEmpty()) run.OnBytes(rest);
    // Finish runs only after a complete transfer; otherwise an error about the cut-off end would
    // hide the real cause.
    if (IsSuccessStatus(status) && error == QNetworkReply::NoError && !run.TooLarge() &&
        !cancelled()) {
        run.OnFinalPass();
    }
    reply->deleteLater();

    // The order of these checks matters: cancelling, the size limit and a stored error each abort
    // the reply and so leave a network error behind. The specific causes are therefore tested
    // before the general one.
    if (cancelled()) throw VelkApiError(0, "DICOM download cancelled");
    if (run.TooLarge()) throw VelkApiError(0, "DICOM series exceeded the workstation safety limit");
    if (!IsSuccessStatus(status))
        throw VelkApiError(status, "Velk streaming DICOMweb request failed");
    if (run.StoredError()) std::rethrow_exception(run.StoredError());
    if (error != QNetworkReply::NoError) throw VelkApiError(0, errorText.toStdString());
    // A successful transfer can still be short: 118 delivered of 120 expected is an error.
    if (run.Delivered() != expectedInstanceIds.size()) {
        throw VelkApiError(0, "DICOMweb series returned " + std::to_string(run.Delivered()) +
                                  " instances; expected " +
                                  std::to_string(expectedInstanceIds.size()));
    }
}

}  // namespace velk
