/*
 * Feeds hand-built multipart bodies to `MultipartRelatedParser` and compares the parts its sink
 * receives, and the error it throws, with a table of cases. The same table is run with the body
 * cut in two at each position and again one byte at a time, so the result must not depend on how
 * the network slices the stream. Other tests cover early delivery, a throwing sink, boundary
 * extraction and boundary length. The order of calls is construct, `Feed` as often as needed, then
 * `Finish`, which reports a body that ended too soon.
 */
#include "api/MultipartRelatedParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/VelkApiError.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

// A small stand-in for a DICOM file: preamble, "DICM" and binary bytes with CR/LF among them.
std::string FakeInstance(char tag) {
    std::string bytes(128, '\0');
    bytes += "DICM";
    // The length is passed because the bytes include zeros; without it the string would end after
    // the first byte.
    bytes += std::string("\x02\x00\x10\x00UI\r\n\x00\xff", 10);
    bytes += std::string(3, tag);
    // The tag only changes the last three of the 145 bytes, so parts that are swapped or mixed up
    // still compare as different.
    return bytes;
}

// The layout an Orthanc DICOMweb reply has: CRLF lines, part headers, CRLF before each
// delimiter, close delimiter with a trailing CRLF.
std::string OrthancStyleReply(const std::string& boundary, const std::vector<std::string>& parts) {
    std::string body;
    for (const auto& part : parts) {
        // The CRLF after the part belongs to the next delimiter, so Content-Length does not count
        // it and the parser must not deliver it.
        body += "--" + boundary + "\r\nContent-Type: application/dicom\r\nContent-Length: " +
                std::to_string(part.size()) + "\r\n\r\n" + part + "\r\n";
    }
    return body + "--" + boundary + "--\r\n";
}

// Parts delivered before a failure stay in `parts`, so a result can hold both parts and an error.
// An empty `error` means that parsing finished.
struct ParseResult {
    std::vector<std::string> parts;
    std::string error;
};

// Feeds the body in two pieces split at `split`, then finishes.
ParseResult Parse(const std::string& contentType, const std::string& body, std::uint64_t expected,
                  std::size_t split) {
    // `split` must not exceed the body size, or the length of the second piece would wrap around
    // to a huge value.
    ParseResult result;
    const auto boundary = MultipartRelatedParser::BoundaryFromContentType(contentType);
    if (!boundary) {
        result.error = "no boundary";
        return result;
    }
    // The sink copies the bytes, so the result does not rely on the parser's buffer after the
    // callback. Ordinals count from 1: the first part arrives while `result.parts` is still empty.
    MultipartRelatedParser parser(
        *boundary, expected,
        [&](const std::uint8_t* data, std::uint64_t size, std::uint64_t ordinal) {
            EXPECT_EQ(ordinal, result.parts.size() + 1);
            result.parts.emplace_back(reinterpret_cast<const char*>(data), size);
        });
    try {
        // At split 0 the first piece is empty, and at the full size the second one is; an empty
        // `Feed` must change nothing.
        parser.Feed(body.data(), split);
        parser.Feed(body.data() + split, body.size() - split);
        parser.Finish();
        EXPECT_EQ(parser.Delivered(), result.parts.size());
    } catch (const VelkApiError& e) {
        // Parse errors carry status 0, as no HTTP status is behind them.
        EXPECT_EQ(e.Status(), 0);
        result.error = e.what();
    }
    return result;
}

// One row of the table. `expected` is the instance count given to the parser, while `parts` is
// what the sink must have received, also when `error` is set.
struct ParserCase {
    const char* name;
    std::string contentType;
    std::string body;
    std::uint64_t expected;
    std::vector<std::string> parts;
    std::string error;
};

// The boundary here must stay equal to `kB`: the bodies are built with `kB`, but the parser gets
// its boundary from this header.
const std::string kType = "multipart/related; type=\"application/dicom\"; boundary=B0undary-7f";
const std::string kB = "B0undary-7f";

// Too many parts is an error, yet too few is not: two parts with 5 expected, or an empty body,
// finish without one, and the caller has to compare the counts. A part without bytes is refused
// and never reaches the sink.
std::vector<ParserCase> Cases() {
    const std::string a = FakeInstance('a');
    const std::string b = FakeInstance('b');
    const std::string c = FakeInstance('c');
    // CRLF CRLF in the body of a part whose headers end in LF LF.
    const std::string crlfBody = "\x00\x01\r\n\r\nDICM\r\n\r\n\x7f" + std::string(1, '\0');
    // In `truncated_last_part` the delimiter and headers take 71 bytes, so a cut at 100 leaves 29
    // bytes of the instance and nothing is delivered. In `close_delimiter_cut_short` the delimiter
    // after the part is complete, so the part is delivered before `Finish` reports the missing
    // end. In `too_many_parts` the first two parts have already gone out when the third one fails.
    return {
        {"orthanc_style", kType, OrthancStyleReply(kB, {a, b, c}), 3, {a, b, c}, ""},
        {"quoted_boundary",
         "multipart/related; boundary=\"q b=1\"; type=\"application/dicom\"",
         OrthancStyleReply("q b=1", {a, b}),
         2,
         {a, b},
         ""},
        {"upper_case_parameter",
         "multipart/related;BOUNDARY=" + kB + ";type=x",
         OrthancStyleReply(kB, {a}),
         1,
         {a},
         ""},
        {"lf_line_ends",
         kType,
         "--" + kB + "\nContent-Type: application/dicom\n\n" + a + "\n--" + kB + "\n\n" + b +
             "\n--" + kB + "--\n",
         2,
         {a, b},
         ""},
        {"preamble_ignored", kType, "preamble text\r\n" + OrthancStyleReply(kB, {a}), 1, {a}, ""},
        {"crlf_crlf_in_body_after_lf_headers",
         kType,
         "--" + kB + "\nContent-Type: application/dicom\n\n" + crlfBody + "\n--" + kB + "--",
         1,
         {crlfBody},
         ""},
        {"body_directly_before_delimiter",
         kType,
         "--" + kB + "\r\n\r\n" + a + "--" + kB + "--",
         1,
         {a},
         ""},
        {"no_headers_at_all", kType, "--" + kB + "\r\n\r\n" + a + "\r\n--" + kB + "--", 1, {a}, ""},
        {"blank_epilogue", kType, OrthancStyleReply(kB, {a}) + " \r\n", 1, {a}, ""},
        {"too_few_parts_leave_the_count_to_the_caller",
         kType,
         OrthancStyleReply(kB, {a, b}),
         5,
         {a, b},
         ""},
        {"too_many_parts",
         kType,
         OrthancStyleReply(kB, {a, b, c}),
         2,
         {a, b},
         "DICOMweb series returned an unexpected instance count"},
        {"empty_part",
         kType,
         "--" + kB + "\r\n\r\n\r\n--" + kB + "--",
         1,
         {},
         "DICOMweb series returned an unexpected instance count"},
        {"truncated_last_part",
         kType,
         OrthancStyleReply(kB, {a}).substr(0, 100),
         1,
         {},
         "Incomplete streaming DICOMweb part"},
        {"truncated_second_part",
         kType,
         "--" + kB + "\r\n\r\n" + a + "\r\n--" + kB + "\r\n\r\n" + b.substr(0, 50),
         2,
         {a},
         "Incomplete streaming DICOMweb part"},
        {"close_delimiter_cut_short",
         kType,
         "--" + kB + "\r\n\r\n" + a + "\r\n--" + kB + "-",
         1,
         {a},
         "Incomplete streaming DICOMweb part"},
        {"cut_right_after_a_delimiter",
         kType,
         "--" + kB + "\r\n\r\n" + a + "\r\n--" + kB,
         1,
         {a},
         "Incomplete streaming DICOMweb part"},
        {"headers_never_end",
         kType,
         "--" + kB + "\r\nContent-Type: application/dicom\r\n",
         1,
         {},
         "Malformed streaming DICOMweb part headers"},
        {"no_delimiter_at_all",
         kType,
         "<html>error</html>",
         1,
         {},
         "Malformed streaming DICOMweb response boundary"},
        {"empty_body", kType, "", 1, {}, ""},
        {"junk_after_close",
         kType,
         OrthancStyleReply(kB, {a}) + "junk",
         1,
         {a},
         "Malformed streaming DICOMweb response boundary"},
    };
}

TEST(MultipartRelatedParser, EveryCaseAtEverySplitPosition) {
    for (const ParserCase& c : Cases()) {
        // The upper bound is inclusive so that the whole body in a single feed is tried too. Every
        // delimiter, header and blank line gets cut at each of its bytes.
        for (std::size_t split = 0; split <= c.body.size(); ++split) {
            const ParseResult result = Parse(c.contentType, c.body, c.expected, split);
            // The asserts stop at the first mismatch, as one fault would otherwise be reported for
            // hundreds of splits.
            ASSERT_EQ(result.error, c.error) << c.name << " split " << split;
            ASSERT_EQ(result.parts, c.parts) << c.name << " split " << split;
        }
    }
}

// A single split cuts a delimiter only once; here each token is spread over as many feeds as it
// has bytes, so the parser has to carry its state through all of them.
TEST(MultipartRelatedParser, ByteAtATimeMatchesWholeBody) {
    for (const ParserCase& c : Cases()) {
        ParseResult result;
        MultipartRelatedParser parser(
            *MultipartRelatedParser::BoundaryFromContentType(c.contentType), c.expected,
            [&](const std::uint8_t* data, std::uint64_t size, std::uint64_t) {
                result.parts.emplace_back(reinterpret_cast<const char*>(data), size);
            });
        try {
            // An error leaves the loop, so the remaining bytes are not fed and `Finish` is not
            // called.
            for (char byte : c.body) parser.Feed(&byte, 1);
            parser.Finish();
        } catch (const VelkApiError& e) {
            result.error = e.what();
        }
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.parts, c.parts) << c.name;
    }
}

TEST(MultipartRelatedParser, PartsReachTheSinkBeforeTheStreamEnds) {
    const std::string body = OrthancStyleReply(kB, {FakeInstance('a'), FakeInstance('b')});
    std::uint64_t delivered = 0;
    MultipartRelatedParser parser(
        kB, 2, [&](const std::uint8_t*, std::uint64_t, std::uint64_t) { ++delivered; });
    // Searching from 1 skips the opening delimiter at position 0. The first part takes 71 header
    // bytes, 145 bytes of data and a CRLF, so the second delimiter is found at 218.
    const std::size_t secondDelimiter = body.find("--" + kB, 1);
    // The feed ends right behind the second delimiter, at 218 + 11 + 2 = 231 bytes. That is enough
    // to deliver the first part, with no `Finish` and no byte of the second part's headers.
    parser.Feed(body.data(), secondDelimiter + kB.size() + 2);
    EXPECT_EQ(delivered, 1u);
}

TEST(MultipartRelatedParser, SinkExceptionPassesThroughAndStopsParsing) {
    const std::string body = OrthancStyleReply(kB, {FakeInstance('a'), FakeInstance('b')});
    int calls = 0;
    MultipartRelatedParser parser(kB, 2, [&](const std::uint8_t*, std::uint64_t, std::uint64_t) {
        ++calls;
        throw std::runtime_error("disk full");
    });
    EXPECT_THROW(parser.Feed(body.data(), body.size()), std::runtime_error);
    // The same body again would bring more sink calls if the parser were still active. After a
    // sink exception both `Feed` and `Finish` do nothing, so the caller sees the sink's own error
    // and no later one.
    EXPECT_NO_THROW(parser.Feed(body.data(), body.size()));
    EXPECT_NO_THROW(parser.Finish());
    EXPECT_EQ(calls, 1);
}

TEST(MultipartRelatedParser, BoundaryFromContentType) {
    struct Row {
        std::string contentType;
        std::optional<std::string> boundary;
    };
    // An unquoted value ends at a semicolon or white space, while a quoted one may contain both.
    // Empty or unclosed quotes are not unwrapped: the quote characters become part of the
    // boundary. An empty `boundary=` is passed over in favour of a later one, and gives no value
    // if there is none.
    const std::vector<Row> rows = {
        {"multipart/related; type=\"application/dicom\"; boundary=abc123", "abc123"},
        {"multipart/related; boundary=abc123; type=\"application/dicom\"", "abc123"},
        {"multipart/related; Boundary=\"with space\"", "with space"},
        {"multipart/related;boundary=x\ttype=y", "x"},
        {"multipart/related; type=\"application/dicom\"", std::nullopt},
        {"", std::nullopt},
        {"multipart/related; boundary=\"a;b c\"", "a;b c"},
        {"multipart/related; boundary=\"\"; x", "\"\""},
        {"multipart/related; boundary=\"open", "\"open"},
        {"multipart/related; boundary=; BOUNDARY=late", "late"},
        {"multipart/related; boundary=", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MultipartRelatedParser::BoundaryFromContentType(row.contentType), row.boundary)
            << row.contentType;
    }
}

// The first error the parser throws for a boundary, or empty when it takes it.
std::string BoundaryError(const std::string& boundary) {
    try {
        // Construction is inside the `try` as well, so the result is the same whether the
        // constructor or a later call refuses the boundary.
        MultipartRelatedParser parser(boundary, 1,
                                      [](const std::uint8_t*, std::uint64_t, std::uint64_t) {});
        const std::string reply = OrthancStyleReply(boundary, {FakeInstance('a')});
        parser.Feed(reply.data(), reply.size());
        parser.Finish();
        // Tells a parser that silently drops the part from one that accepts the boundary.
        return parser.Delivered() == 1 ? "" : "not delivered";
    } catch (const VelkApiError& e) {
        return e.what();
    }
}

TEST(MultipartRelatedParser, BoundaryLongerThanSeventyCharactersIsMalformed) {
    const char* malformed = "Malformed streaming DICOMweb response boundary";
    // 70 characters is the last accepted length. The limit belongs to the parser:
    // `BoundaryFromContentType` returns longer values in full, as the checks below show.
    EXPECT_EQ(BoundaryError(std::string(70, 'b')), "");
    EXPECT_EQ(BoundaryError(std::string(71, 'b')), malformed);
    EXPECT_EQ(BoundaryError(std::string(100000, 'b')), malformed);

    // The fuzzer's Content-Type line with a 30,000-character boundary once overflowed the stack.
    const std::string contentType =
        test::ReadFileText(std::filesystem::path(VELK_SOURCE_DIR) /
                           "fuzz/regressions/content-type-boundary-30000.txt");
    const auto boundary = MultipartRelatedParser::BoundaryFromContentType(contentType);
    // Has to be an assert, because the next lines dereference the optional.
    ASSERT_TRUE(boundary);
    EXPECT_EQ(*boundary, std::string(30000, 'b'));
    EXPECT_EQ(BoundaryError(*boundary), malformed);
    EXPECT_EQ(MultipartRelatedParser::BoundaryFromContentType("multipart/related; boundary=\"" +
                                                              std::string(100000, 'q') + "\""),
              std::string(100000, 'q'));
}

TEST(MultipartRelatedParser, ManyPartsInOneFeedMatchFeedsOfAnySize) {
    std::vector<std::string> expected;
    std::string reply;
    for (int i = 0; i < 4000; ++i) {
        // The tag repeats after 26 parts, so the index is appended to keep all parts distinct:
        // parts 0 and 26 both use `a` but end in `0` and `26`.
        expected.push_back(FakeInstance(static_cast<char>('a' + i % 26)) + std::to_string(i));
        // CRLF and LF part headers in turn: each kind's blank line is absent from the other.
        reply += i % 2 ? "--" + kB + "\r\nContent-Type: application/dicom\r\n\r\n"
                       : "--" + kB + "\nContent-Type: application/dicom\n\n";
        reply += expected.back() + "\r\n";
    }
    reply += "--" + kB + "--\r\n";
    // The reply is 796907 bytes long, so it goes in as one feed, as 13 feeds (the last of 10475
    // bytes), and byte by byte.
    for (const std::size_t feed : {reply.size(), std::size_t{65536}, std::size_t{1}}) {
        std::vector<std::string> parts;
        MultipartRelatedParser parser(
            kB, expected.size(), [&](const std::uint8_t* data, std::uint64_t size, std::uint64_t) {
                parts.emplace_back(reinterpret_cast<const char*>(data), size);
            });
        // `std::min` shortens the last feed, which would otherwise read past the end of the reply.
        for (std::size_t at = 0; at < reply.size(); at += feed)
            parser.Feed(reply.data() + at, std::min(feed, reply.size() - at));
        parser.Finish();
        EXPECT_EQ(parts, expected) << "feeds of " << feed;
    }
}

}  // namespace
}  // namespace velk
