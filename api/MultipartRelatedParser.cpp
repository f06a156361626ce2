#include "api/MultipartRelatedParser.h"

#include <algorithm>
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

// RFC 2046 allows a boundary of at most 70 characters; a longer one is not a multipart reply.
constexpr std::size_t kMaxBoundaryLength = 70;

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `lowerName` next occurs in `text` from `from` on, ignoring ASCII case; npos when never.
std::size_t FindIgnoringCase(std::string_view text, std::string_view lowerName, std::size_t from) {
    const auto found =
        std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), lowerName.begin(),
                    lowerName.end(), [](char a, char b) { return AsciiLower(a) == b; });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

// Where the body starts after part headers that begin at `from`: after the first CRLF CRLF or
// LF LF, whichever comes first, so that a CRLF CRLF inside a binary body can never be taken for
// the end of LF-terminated headers. One pass over the line feeds; npos while neither has come.
std::size_t BodyStartAfterHeaders(std::string_view bytes, std::size_t from) {
    for (std::size_t lf = bytes.find('\n', from); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1)) {
        const std::string_view next = bytes.substr(lf + 1);
        if (next.substr(0, 1) == "\n") return lf + 2;
        if (lf > from && bytes[lf - 1] == '\r' && next.substr(0, 2) == "\r\n") return lf + 3;
    }
    return std::string_view::npos;
}

}  // namespace

MultipartRelatedParser::MultipartRelatedParser(std::string_view boundary,
                                               std::uint64_t expectedParts, PartSink sink)
    : delimiter_("--" + std::string(boundary)),
      expectedParts_(expectedParts),
      sink_(std::move(sink)) {
    if (boundary.size() > kMaxBoundaryLength)
        Fail("Malformed streaming DICOMweb response boundary");
}

std::optional<std::string> MultipartRelatedParser::BoundaryFromContentType(
    std::string_view contentType) {
    // An occurrence of the name either yields a value or has none after it, so no stretch of
    // the text is searched for a value twice.
    constexpr std::string_view kName = "boundary=";
    for (std::size_t at = FindIgnoringCase(contentType, kName, 0); at != std::string_view::npos;
         at = FindIgnoringCase(contentType, kName, at + 1)) {
        const std::string_view value = contentType.substr(at + kName.size());
        if (value.substr(0, 1) == "\"") {
            const std::size_t close = value.find('"', 1);
            if (close != std::string_view::npos && close > 1)
                return std::string(value.substr(1, close - 1));
        }
        // Unquoted, or a quote that does not close around a value: the run up to ";" or blank.
        const auto end =
            std::find_if(value.begin(), value.end(), [](char c) { return c == ';' || IsBlank(c); });
        if (end != value.begin()) return std::string(value.begin(), end);
    }
    return std::nullopt;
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
    const std::size_t bodyStart = BodyStartAfterHeaders(buffer_, scan_);
    if (bodyStart == std::string::npos) {
        const std::size_t headerStart = pos_ + delimiter_.size();
        scan_ = std::max(headerStart, buffer_.size() - std::min<std::size_t>(buffer_.size(), 3));
        return false;
    }
    bodyStart_ = bodyStart;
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
