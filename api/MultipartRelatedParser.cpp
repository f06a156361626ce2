#include "api/MultipartRelatedParser.h"

#include <algorithm>
#include <regex>
#include <utility>

#include "api/VelkApiError.h"

namespace velk {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool HasNonBlank(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return !IsBlank(c); });
}

}  // namespace

MultipartRelatedParser::MultipartRelatedParser(std::string_view boundary,
                                               std::uint64_t expectedParts, PartSink sink)
    : delimiter_("--" + std::string(boundary)),
      expectedParts_(expectedParts),
      sink_(std::move(sink)) {}

std::optional<std::string> MultipartRelatedParser::BoundaryFromContentType(
    std::string_view contentType) {
    static const std::regex pattern(R"re(boundary=(?:"([^"]+)"|([^;\s]+)))re",
                                    std::regex::ECMAScript | std::regex::icase);
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(contentType.begin(), contentType.end(), match, pattern)) {
        return std::nullopt;
    }
    return match[1].matched && match[1].length() > 0 ? match[1].str() : match[2].str();
}

void MultipartRelatedParser::Feed(const char* data, std::size_t size) {
    if (state_ == State::Failed) return;
    if (state_ == State::Closed) {
        strayBytes_ = strayBytes_ || HasNonBlank({data, size});
        return;
    }
    buffer_.append(data, size);
    Parse();
    Compact();
}

void MultipartRelatedParser::Finish() {
    switch (state_) {
        case State::Failed:
            return;
        case State::Preamble:
            if (strayBytes_ || HasNonBlank(std::string_view(buffer_).substr(pos_))) {
                Fail("Malformed streaming DICOMweb response boundary");
            }
            return;
        case State::Headers:
            Fail("Malformed streaming DICOMweb part headers");
        case State::AfterDelimiter:  // cut off after a delimiter: the close marker never came
        case State::Body:
            Fail("Incomplete streaming DICOMweb part");
        case State::Closed:
            if (strayBytes_) Fail("Malformed streaming DICOMweb response boundary");
            return;
    }
}

void MultipartRelatedParser::Parse() {
    bool progressed = true;
    while (progressed) {
        switch (state_) {
            case State::Preamble:
                progressed = StepPreamble();
                break;
            case State::AfterDelimiter:
                progressed = StepAfterDelimiter();
                break;
            case State::Headers:
                progressed = StepHeaders();
                break;
            case State::Body:
                progressed = StepBody();
                break;
            case State::Closed:
            case State::Failed:
                progressed = false;
                break;
        }
    }
}

bool MultipartRelatedParser::StepPreamble() {
    const std::size_t found = buffer_.find(delimiter_, scan_);
    if (found == std::string::npos) {
        // Keep only a possible start of the delimiter; what goes is preamble.
        const std::size_t keepFrom =
            std::max(pos_, buffer_.size() - std::min(buffer_.size(), delimiter_.size() - 1));
        strayBytes_ =
            strayBytes_ || HasNonBlank(std::string_view(buffer_).substr(pos_, keepFrom - pos_));
        pos_ = keepFrom;
        scan_ = keepFrom;
        return false;
    }
    strayBytes_ = false;  // bytes before the first delimiter are a preamble, not stray
    pos_ = found;
    state_ = State::AfterDelimiter;
    return true;
}

bool MultipartRelatedParser::StepAfterDelimiter() {
    const std::size_t after = pos_ + delimiter_.size();
    if (buffer_.size() < after + 2) return false;
    if (buffer_.compare(after, 2, "--") == 0) {
        strayBytes_ = HasNonBlank(std::string_view(buffer_).substr(after + 2));
        buffer_.clear();
        pos_ = scan_ = 0;
        state_ = State::Closed;
        return false;
    }
    scan_ = after;
    state_ = State::Headers;
    return true;
}

bool MultipartRelatedParser::StepHeaders() {
    // The headers end at whichever blank line comes first, so that a CRLF CRLF inside a binary
    // body can never be taken for the end of LF-terminated headers.
    const std::size_t crlf = buffer_.find("\r\n\r\n", scan_);
    const std::size_t lf = buffer_.find("\n\n", scan_);
    if (crlf == std::string::npos && lf == std::string::npos) {
        const std::size_t headerStart = pos_ + delimiter_.size();
        scan_ = std::max(headerStart, buffer_.size() - std::min<std::size_t>(buffer_.size(), 3));
        return false;
    }
    bodyStart_ = crlf < lf ? crlf + 4 : lf + 2;
    scan_ = bodyStart_;
    state_ = State::Body;
    return true;
}

bool MultipartRelatedParser::StepBody() {
    const std::size_t found = buffer_.find(delimiter_, scan_);
    if (found == std::string::npos) {
        scan_ =
            std::max(bodyStart_, buffer_.size() - std::min(buffer_.size(), delimiter_.size() - 1));
        return false;
    }
    DeliverPart(found);
    pos_ = found;
    state_ = State::AfterDelimiter;
    return true;
}

void MultipartRelatedParser::DeliverPart(std::size_t delimiterAt) {
    std::size_t bodyEnd = delimiterAt;
    if (delimiterAt >= bodyStart_ + 2 && buffer_.compare(delimiterAt - 2, 2, "\r\n") == 0) {
        bodyEnd -= 2;
    } else if (delimiterAt > bodyStart_ && buffer_[delimiterAt - 1] == '\n') {
        bodyEnd -= 1;
    }
    if (delivered_ == expectedParts_ || bodyEnd == bodyStart_) {
        Fail("DICOMweb series returned an unexpected instance count");
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(buffer_.data() + bodyStart_);
    try {
        sink_(data, bodyEnd - bodyStart_, delivered_ + 1);
    } catch (...) {
        state_ = State::Failed;
        throw;
    }
    ++delivered_;
}

void MultipartRelatedParser::Compact() {
    if (pos_ == 0) return;
    buffer_.erase(0, pos_);
    scan_ -= pos_;
    bodyStart_ = bodyStart_ >= pos_ ? bodyStart_ - pos_ : 0;
    pos_ = 0;
}

void MultipartRelatedParser::Fail(const char* message) {
    state_ = State::Failed;
    throw VelkApiError(0, message);
}

}  // namespace velk
