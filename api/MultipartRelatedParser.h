#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

// Splits a multipart/related body into its parts while it arrives. Each byte is examined a
// bounded number of times whatever the chunking, and only the part in progress is buffered.
// Failures are thrown as VelkApiError (status 0) and leave the parser failed.
class MultipartRelatedParser {
public:
    // Called with a view of one complete part body (valid only during the call) and its
    // ordinal from 1.
    using PartSink =
        std::function<void(const std::uint8_t* data, std::uint64_t size, std::uint64_t ordinal)>;

    // Throws for a boundary longer than the 70 characters a multipart body may have.
    MultipartRelatedParser(std::string_view boundary, std::uint64_t expectedParts, PartSink sink);

    // The boundary parameter of a Content-Type value (quoted or not, name matched ignoring
    // case), or nothing; in time linear in the value's length.
    static std::optional<std::string> BoundaryFromContentType(std::string_view contentType);

    void Feed(const char* data, std::size_t size);
    // The body has ended cleanly: anything short of the close delimiter is an error.
    void Finish();

    std::uint64_t Delivered() const { return delivered_; }

private:
    enum class State { Preamble, AfterDelimiter, Headers, Body, Closed, Failed };

    void Parse();
    bool StepPreamble();
    bool StepAfterDelimiter();
    bool StepHeaders();
    bool StepBody();
    void DeliverPart(std::size_t bodyEnd);
    void Compact();
    [[noreturn]] void Fail(const char* message);

    std::string delimiter_;
    std::uint64_t expectedParts_;
    PartSink sink_;

    std::string buffer_;
    std::size_t pos_ = 0;   // start of the unconsumed bytes: a delimiter once one was found
    std::size_t scan_ = 0;  // where the next search resumes
    std::size_t bodyStart_ = 0;
    State state_ = State::Preamble;
    bool strayBytes_ = false;  // non-blank bytes outside every part
    std::uint64_t delivered_ = 0;
};

}  // namespace velk
