/*
 * Streams DICOM instances as one multipart/related body, fetching each file from Orthanc only when
 * its part is due. A small state machine yields one chunk per call: the part header, then the
 * upstream chunks, then the next header or the closing boundary. Framing faults are settled in its
 * constructor, so the streaming code only reads flags and the adjusted id list.
 */
#include "tools/gateway/DicomWebReframe.h"

#include <memory>

#include "tools/gateway/UpstreamStream.h"

namespace velk::gateway {

namespace {

class ReframedSource {
public:
    ReframedSource(std::string orthancUrl, std::vector<std::string> ids, std::string boundary,
                   const FaultSpec& fault)
        : orthancUrl_(std::move(orthancUrl)),
          ids_(std::move(ids)),
          boundary_(std::move(boundary)),
          eol_(fault.multipart == "lfLineEnds" ? "\n" : "\r\n"),
          preamble_(fault.multipart == "preamble"),
          failNth_(fault.failNthInstance) {
        // With three ids, tooFewParts sends two parts and tooManyParts sends four, the last
        // repeating the first. An empty list stays empty.
        if (fault.multipart == "tooFewParts" && !ids_.empty()) ids_.pop_back();
        if (fault.multipart == "tooManyParts" && !ids_.empty()) ids_.push_back(ids_.front());
    }

    ChunkStatus operator()(std::string& chunk) {
        if (body_) {
            const ChunkStatus status = body_->Next(chunk);
            if (status != ChunkStatus::End) return status;
            // The finished part yields no chunk of its own, so this call goes on to produce the
            // next header or the closing boundary.
            body_.reset();
            ++index_;
        }
        if (done_) return ChunkStatus::End;
        if (index_ == ids_.size()) {
            chunk = (index_ == 0 ? "" : eol_) + "--" + boundary_ + "--" + eol_;
            done_ = true;
            return ChunkStatus::Data;
        }
        // Waiting for headerSent_ puts the failure inside the part: with failNth_ 2, part one and
        // the second header go out before Failed is returned.
        if (failNth_ > 0 && index_ + 1 == static_cast<std::size_t>(failNth_) && headerSent_)
            return ChunkStatus::Failed;
        if (!headerSent_) {
            chunk.clear();
            if (index_ == 0 && preamble_) chunk += "This preamble is to be ignored." + eol_;
            chunk += (index_ == 0 ? "" : eol_) + "--" + boundary_ + eol_ +
                     "Content-Type: application/dicom" + eol_ + eol_;
            headerSent_ = true;
            return ChunkStatus::Data;
        }
        body_ = UpstreamStream::Open(orthancUrl_, "/instances/" + ids_[index_] + "/file", {});
        if (body_->Status() != 200) return ChunkStatus::Failed;
        headerSent_ = false;
        // Recurses once at most, because body_ is now set and headerSent_ is cleared; an empty
        // file moves straight on to the next delimiter.
        return (*this)(chunk);
    }

private:
    std::string orthancUrl_;
    std::vector<std::string> ids_;
    std::string boundary_;
    std::string eol_;
    bool preamble_;
    int failNth_;
    std::size_t index_ = 0;
    bool headerSent_ = false;
    bool done_ = false;
    std::shared_ptr<UpstreamStream> body_;
};

}  // namespace

std::string ReframedContentType(const std::string& boundary, bool quoted) {
    const std::string value = quoted ? "\"" + boundary + "\"" : boundary;
    return "multipart/related; type=\"application/dicom\"; boundary=" + value;
}

ChunkSource ReframedSeries(const std::string& orthancUrl, std::vector<std::string> instanceIds,
                           const std::string& boundary, const FaultSpec& fault) {
    auto source =
        std::make_shared<ReframedSource>(orthancUrl, std::move(instanceIds), boundary, fault);
    // Copies of the lambda share one source, and so one position in the series.
    return [source](std::string& chunk) { return (*source)(chunk); };
}

}  // namespace velk::gateway
