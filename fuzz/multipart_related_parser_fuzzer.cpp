// The DICOMweb stream's multipart parser. Input: the Content-Type header value, a line feed,
// then the body. The body is parsed whole, in random pieces and byte by byte; the three must
// hand over the same parts and end with the same error, as the network may cut a reply anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzExpect.h"
#include "FuzzInputParts.h"
#include "api/MultipartRelatedParser.h"
#include "api/VelkApiError.h"

namespace {

using velk::MultipartRelatedParser;
using velk::fuzz::FuzzExpect;

constexpr std::uint64_t kUnlimitedParts = std::numeric_limits<std::uint64_t>::max();
constexpr std::string_view kCountError = "DICOMweb series returned an unexpected instance count";

struct Outcome {
    std::vector<std::string> parts;
    std::string error;  // empty when the body was accepted
    bool operator==(const Outcome&) const = default;
};

// Feeds the body in pieces of the sizes nextPiece gives until it ends or the parser throws; a
// boundary the parser refuses throws when it is made, which counts as the body's error.
Outcome Parse(const std::string& boundary, std::uint64_t expectedParts, std::string_view body,
              const std::function<std::size_t()>& nextPiece) {
    Outcome outcome;
    std::optional<MultipartRelatedParser> parser;
    try {
        parser.emplace(
            boundary, expectedParts,
            [&outcome](const std::uint8_t* data, std::uint64_t size, std::uint64_t ordinal) {
                FuzzExpect(ordinal == outcome.parts.size() + 1, "part ordinals count up from 1");
                outcome.parts.emplace_back(reinterpret_cast<const char*>(data), size);
            });
        for (std::size_t at = 0; at < body.size();) {
            const std::size_t size =
                std::min(std::max<std::size_t>(nextPiece(), 1), body.size() - at);
            parser->Feed(body.data() + at, size);
            at += size;
        }
        parser->Finish();
    } catch (const velk::VelkApiError& e) {
        outcome.error = e.what();
        FuzzExpect(!outcome.error.empty() && e.Status() == 0,
                   "a parse error has status 0 and a text");
    }
    FuzzExpect(!parser || parser->Delivered() == outcome.parts.size(),
               "Delivered() counts the parts handed over");
    return outcome;
}

std::uint64_t Fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [contentType, body] = velk::fuzz::SplitFirstLine(velk::fuzz::AsText(data, size));
    const auto boundary = MultipartRelatedParser::BoundaryFromContentType(contentType);
    if (!boundary) return 0;
    FuzzExpect(!boundary->empty(), "a boundary found is not empty");
    const std::string delimiter = "--" + *boundary;

    const auto whole = [] { return std::numeric_limits<std::size_t>::max(); };
    const Outcome reference = Parse(*boundary, kUnlimitedParts, body, whole);
    for (const std::string& part : reference.parts) {
        FuzzExpect(!part.empty(), "no part is empty");
        FuzzExpect(part.find(delimiter) == std::string::npos, "no part holds the delimiter");
    }

    // Piece sizes around the delimiter's length, drawn from the input so a crash replays.
    std::minstd_rand random(static_cast<std::uint32_t>(Fnv1a(body)));
    std::uniform_int_distribution<std::size_t> pieceSize(1, 2 * delimiter.size() + 4);
    const auto randomPieces = [&] { return pieceSize(random); };
    FuzzExpect(Parse(*boundary, kUnlimitedParts, body, randomPieces) == reference,
               "random pieces give what the whole body gives");
    FuzzExpect(Parse(*boundary, kUnlimitedParts, body, [] { return std::size_t{1}; }) == reference,
               "single bytes give what the whole body gives");

    // Announcing exactly the parts found changes nothing; one fewer stops at the last part.
    const std::uint64_t found = reference.parts.size();
    FuzzExpect(Parse(*boundary, found, body, whole) == reference,
               "the exact part count gives what an unlimited count gives");
    if (found > 0) {
        Outcome expected{{reference.parts.begin(), reference.parts.end() - 1},
                         std::string(kCountError)};
        FuzzExpect(Parse(*boundary, found - 1, body, whole) == expected,
                   "one part fewer than found fails at the last part with the count error");
    }
    return 0;
}
