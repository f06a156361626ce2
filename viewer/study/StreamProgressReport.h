#pragma once

#include <cstdint>
#include <utility>

#include "viewer/study/OrthancImageLoadResult.h"

namespace velk {

// Turns the stream's byte counts into overlay progress at most once per whole MiB: "Receiving
// CBCT series" with MiB done of MiB expected, or with the MiB count in the text when the
// server announced no size.
class StreamProgressReport {
public:
    explicit StreamProgressReport(LoadProgressCallback progress) : progress_(std::move(progress)) {}

    void operator()(std::int64_t received, std::int64_t expected);

private:
    LoadProgressCallback progress_;
    std::int64_t lastMiB_ = -1;
};

}  // namespace velk
