/*
 * Reads one Orthanc reply on a worker thread and hands its body over in pieces. Open starts Run
 * and blocks until the headers are in or the request has ended; Next then takes pieces from the
 * queue. One mutex and one condition variable serve both sides: a full queue holds back the
 * worker, an empty one the reader.
 */
#include "tools/gateway/UpstreamStream.h"

namespace velk::gateway {

std::shared_ptr<UpstreamStream> UpstreamStream::Open(const std::string& baseUrl,
                                                     const std::string& path,
                                                     httplib::Headers headers) {
    std::shared_ptr<UpstreamStream> stream(new UpstreamStream());
    stream->thread_ =
        std::thread(&UpstreamStream::Run, stream.get(), baseUrl, path, std::move(headers));
    std::unique_lock lock(stream->mutex_);
    stream->changed_.wait(lock, [&] { return stream->headReady_; });
    return stream;
}

UpstreamStream::~UpstreamStream() {
    {
        std::lock_guard lock(mutex_);
        // The worker sees this flag in Enqueue, so the join below lasts until it next hands over a
        // piece or its request ends.
        cancelled_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void UpstreamStream::Run(std::string baseUrl, std::string path, httplib::Headers headers) {
    std::string piece;
    httplib::Client client(baseUrl);
    client.set_read_timeout(300, 0);
    const auto result = client.Get(
        path, headers,
        [this](const httplib::Response& response) {
            std::lock_guard lock(mutex_);
            status_ = response.status;
            headers_ = response.headers;
            headReady_ = true;
            changed_.notify_all();
            return true;
        },
        [this, &piece](const char* data, std::size_t size) {
            piece.append(data, size);
            // Returning false makes the HTTP client give up the request, which is how a cancel
            // reaches the transfer.
            return piece.size() < kPieceBytes || Enqueue(piece);
        });
    // The rest, smaller than kPieceBytes, has not been queued yet.
    if (!piece.empty()) Enqueue(piece);
    std::lock_guard lock(mutex_);
    // Set again for a request that failed before any headers came; Open would otherwise wait
    // forever.
    headReady_ = true;
    finished_ = true;
    failed_ = !result || result.error() != httplib::Error::Success;
    changed_.notify_all();
}

bool UpstreamStream::Enqueue(std::string& piece) {
    std::unique_lock lock(mutex_);
    // Tests what is queued before adding, so the queue may pass kQueueLimit by one piece.
    changed_.wait(lock, [&] { return cancelled_ || queuedBytes_ < kQueueLimit; });
    if (cancelled_) return false;
    queuedBytes_ += piece.size();
    queue_.push_back(std::move(piece));
    piece.clear();
    changed_.notify_all();
    return true;
}

std::string UpstreamStream::Header(const std::string& name) const {
    const auto it = headers_.find(name);
    return it == headers_.end() ? std::string() : it->second;
}

std::optional<std::uint64_t> UpstreamStream::ContentLength() const {
    const std::string value = Header("Content-Length");
    if (value.empty()) return std::nullopt;
    try {
        return std::stoull(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ChunkStatus UpstreamStream::Next(std::string& chunk) {
    std::unique_lock lock(mutex_);
    // Queued pieces are handed out first, so End or Failed comes after the last of them.
    changed_.wait(lock, [&] { return !queue_.empty() || finished_; });
    if (!queue_.empty()) {
        chunk = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= chunk.size();
        changed_.notify_all();
        return ChunkStatus::Data;
    }
    return failed_ ? ChunkStatus::Failed : ChunkStatus::End;
}

}  // namespace velk::gateway
