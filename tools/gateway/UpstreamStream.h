#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tools/gateway/ReplyBody.h"

namespace velk::gateway {

// One GET to Orthanc read on its own thread into a bounded queue, so that the reply's status and
// headers are known before the gateway answers and its body passes through without being held.
class UpstreamStream {
public:
    // Starts the request and waits for Orthanc's status line and headers.
    static std::shared_ptr<UpstreamStream> Open(const std::string& baseUrl, const std::string& path,
                                                httplib::Headers headers);
    ~UpstreamStream();
    UpstreamStream(const UpstreamStream&) = delete;
    UpstreamStream& operator=(const UpstreamStream&) = delete;

    int Status() const { return status_; }  // 0 when Orthanc could not be reached
    std::string Header(const std::string& name) const;
    std::optional<std::uint64_t> ContentLength() const;

    // The next piece of the body, blocking until it arrives.
    ChunkStatus Next(std::string& chunk);

private:
    UpstreamStream() = default;
    void Run(std::string baseUrl, std::string path, httplib::Headers headers);
    // Hands a piece to the reader side, waiting while the queue is full; false once cancelled.
    bool Enqueue(std::string& piece);

    static constexpr std::size_t kQueueLimit = 1024 * 1024;
    // The HTTP library reads Orthanc in 4 KiB pieces; passed on one by one, each became a chunk
    // of its own in a chunked reply, and clients that parse chunk headers byte by byte (Qt)
    // spent most of the transfer on them.
    static constexpr std::size_t kPieceBytes = 256 * 1024;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> queue_;
    std::size_t queuedBytes_ = 0;
    bool headReady_ = false;
    bool finished_ = false;
    bool failed_ = false;
    bool cancelled_ = false;
    int status_ = 0;
    httplib::Headers headers_;
    std::thread thread_;
};

}  // namespace velk::gateway
