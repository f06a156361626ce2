/*
 * Streams a reply body through httplib one piece at a time and damages it on request. The server
 * calls the installed provider repeatedly; each call takes one step of a shared writer, which
 * refills its buffer from the source only when it is empty, adds zeros once the source has ended,
 * and then writes. The writer keeps its own position, so the offsets httplib passes are ignored.
 */
#include "tools/gateway/ReplyBody.h"

#include <memory>
#include <thread>

namespace velk::gateway {

namespace {

constexpr std::size_t kZeroPiece = 64 * 1024;

// Writes the source's pieces, cutting them where a stall or a truncation falls.
class FaultedWriter {
public:
    FaultedWriter(ChunkSource source, std::optional<FaultSpec> fault)
        : source_(std::move(source)), fault_(std::move(fault)) {}

    // One step: false closes the connection.
    bool Step(httplib::DataSink& sink, bool chunked) {
        if (pending_.empty() && !sourceDone_) {
            const ChunkStatus status = source_(pending_);
            if (status == ChunkStatus::Failed) return false;
            if (status == ChunkStatus::End) {
                sourceDone_ = true;
                pending_.clear();
            }
        }
        if (pending_.empty() && sourceDone_) {
            // Extra zeros follow the real data in pieces of at most 65536 bytes. An oversize of
            // 100000 gives one piece of 65536 and one of 34464, after which the body ends.
            const long long oversize = fault_ ? fault_->oversizeBytes : 0;
            if (zerosSent_ < static_cast<std::uint64_t>(oversize)) {
                pending_.assign(std::min<std::uint64_t>(kZeroPiece, oversize - zerosSent_), '\0');
                zerosSent_ += pending_.size();
            } else {
                // With a Content-Length, a call after the end means the source came up short.
                if (!chunked) return false;
                sink.done();
                return true;
            }
        }
        return WritePending(sink);
    }

private:
    bool WritePending(httplib::DataSink& sink) {
        std::size_t take = pending_.size();
        bool stallHere = false, truncateHere = false;
        // Cuts the piece at the stall point. With 1000 bytes sent, 500 pending and a stall after
        // 1200, take becomes 200; the other 300 stay pending for the next step. The stalled_ flag
        // lets this happen only once.
        if (fault_ && fault_->stallAfterBytes >= 0 && !stalled_ &&
            sent_ + take >= static_cast<std::uint64_t>(fault_->stallAfterBytes)) {
            take = static_cast<std::size_t>(fault_->stallAfterBytes - sent_);
            stallHere = true;
        }
        // Tests the size already cut for a stall, so the earlier of the two points wins. If both
        // fall on the same byte, the connection closes without the pause.
        if (fault_ && fault_->truncateAfterBytes >= 0 &&
            sent_ + take >= static_cast<std::uint64_t>(fault_->truncateAfterBytes)) {
            take = static_cast<std::size_t>(fault_->truncateAfterBytes - sent_);
            truncateHere = true;
        }
        if (take > 0 && !sink.write(pending_.data(), take)) return false;
        sent_ += take;
        StreamedBytesOfThisThread() += take;
        pending_.erase(0, take);
        if (truncateHere) return false;
        if (stallHere) {
            stalled_ = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(fault_->stallMs));
        }
        return true;
    }

    ChunkSource source_;
    std::optional<FaultSpec> fault_;
    std::string pending_;
    bool sourceDone_ = false;
    bool stalled_ = false;
    std::uint64_t sent_ = 0;
    std::uint64_t zerosSent_ = 0;
};

}  // namespace

ChunkSource StringSource(std::string body) {
    // std::function needs a copyable callable, so the text and its "already given" flag sit in
    // shared state. Copies of the source then hand out the text once between them.
    auto state = std::make_shared<std::pair<std::string, bool>>(std::move(body), false);
    return [state](std::string& chunk) {
        if (state->second) return ChunkStatus::End;
        state->second = true;
        chunk = std::move(state->first);
        return chunk.empty() ? ChunkStatus::End : ChunkStatus::Data;
    };
}

void InstallBody(httplib::Response& res, const std::string& contentType,
                 std::optional<std::uint64_t> length, ChunkSource source,
                 const std::optional<FaultSpec>& fault) {
    // The response headers are a multimap, so an old Content-Type or Content-Length would stay
    // beside the one set for the new body.
    res.body.clear();
    res.headers.erase("Content-Type");
    res.headers.erase("Content-Length");
    auto writer = std::make_shared<FaultedWriter>(std::move(source), fault);
    if (length) {
        // The announced length includes the extra zeros, so the client receives them as part of
        // the body: 500 real bytes and an oversize of 100 announce 600.
        const std::uint64_t total = *length + (fault ? fault->oversizeBytes : 0);
        res.set_content_provider(static_cast<std::size_t>(total), contentType,
                                 [writer](std::size_t, std::size_t, httplib::DataSink& sink) {
                                     return writer->Step(sink, false);
                                 });
    } else {
        res.set_chunked_content_provider(
            contentType,
            [writer](std::size_t, httplib::DataSink& sink) { return writer->Step(sink, true); });
    }
}

// Returns a reference so the caller can also reset the count. Each thread has its own, so it must
// be read on the thread that wrote the body.
std::uint64_t& StreamedBytesOfThisThread() {
    thread_local std::uint64_t bytes = 0;
    return bytes;
}

}  // namespace velk::gateway
