// The multipart part scan on one 2.4 MB series reply of 16,000 small parts, handed over in a
// single feed against the same bytes in 64 KiB feeds (the size of a network read): a scan that
// is linear within a feed takes about as long either way.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/MultipartRelatedParser.h"

namespace {

constexpr std::uint64_t kParts = 16000;
constexpr std::size_t kNetworkReadBytes = 64 * 1024;
constexpr int kRepeats = 21;
const std::string kBoundary = "8f2c1e7a-series-boundary";

// A reply laid out as Orthanc writes it: CRLF part headers, each part ending in CRLF. The bodies
// hold CR and LF bytes, as DICOM data does, but never a blank line.
std::string SeriesReply() {
    std::string body(48, '\0');
    body += std::string("DICM\x02\x00\x10\x00UI\r\n\x00\xff", 14);
    body.append(24, '\x7f');
    std::string reply;
    for (std::uint64_t i = 0; i < kParts; ++i) {
        reply += "--" + kBoundary + "\r\nContent-Type: application/dicom\r\n\r\n" + body + "\r\n";
    }
    return reply + "--" + kBoundary + "--\r\n";
}

double ParseMs(const std::string& reply, std::size_t feedBytes) {
    std::uint64_t bytes = 0;
    velk::MultipartRelatedParser parser(
        kBoundary, kParts,
        [&](const std::uint8_t*, std::uint64_t size, std::uint64_t) { bytes += size; });
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < reply.size(); at += feedBytes)
        parser.Feed(reply.data() + at, std::min(feedBytes, reply.size() - at));
    parser.Finish();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (parser.Delivered() != kParts || bytes == 0) throw std::runtime_error("parts went missing");
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main() {
    try {
        const std::string reply = SeriesReply();
        std::printf("reply: %llu parts, %.2f MB\n", static_cast<unsigned long long>(kParts),
                    reply.size() / 1e6);
        std::vector<double> oneFeed, networkFeeds;
        // Interleaved, so that a load change on this shared machine touches both alike.
        for (int i = 0; i < kRepeats; ++i) {
            oneFeed.push_back(ParseMs(reply, reply.size()));
            networkFeeds.push_back(ParseMs(reply, kNetworkReadBytes));
        }
        const double ours = Median(oneFeed);
        const double reference = Median(networkFeeds);
        std::printf(
            "RESULT multipart_one_feed ours=%.2fms reference=%.2fms ratio=%.3f goal=<=1.5\n", ours,
            reference, ours / reference);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "velk-bench-multipart: " << e.what() << "\n";
        return 1;
    }
}
