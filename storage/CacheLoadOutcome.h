/*
 * Declares the decision reached after a cache load, and the error classification that decision
 * rests on: severity selects between aborting and falling back to DICOM.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "storage/CacheLoadResult.h"

namespace velk {

enum class CacheLoadAction : std::int32_t {
    Loaded = 0,
    FallBackToDicom = 1,
    Abort = 2,
};

// The message is filled in for success as well as for failure, so a non-empty message does not
// signal an error; check the action.
struct CacheLoadOutcome {
    CacheLoadAction action = CacheLoadAction::Loaded;
    std::string message;
};

enum class LoadErrorSeverity : std::int32_t {
    Transient = 0,
    Degraded = 1,
    Critical = 2,
};

struct ClassifiedLoadError {
    LoadErrorSeverity severity = LoadErrorSeverity::Degraded;
    std::uint32_t code = 0;
    std::string message;
    std::int32_t chunkIndex = -1;
};

// Decides what the viewer does with a finished cache load and logs that one decision.
CacheLoadOutcome EvaluateCacheLoad(const CacheLoadResult& result, std::string_view component);

ClassifiedLoadError ClassifyLoadError(std::uint32_t code, std::string message,
                                      std::int32_t chunkIndex);

const char* LoadErrorSeverityName(LoadErrorSeverity severity);

}  // namespace velk
