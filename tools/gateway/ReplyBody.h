#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "tools/gateway/FaultSwitches.h"

namespace velk::gateway {

enum class ChunkStatus { Data, End, Failed };

// Produces a reply body piece by piece; may block until the next piece is there.
using ChunkSource = std::function<ChunkStatus(std::string& chunk)>;

ChunkSource StringSource(std::string body);

// Installs `source` as the body of `res`, never holding more than one piece, and applies the
// body faults (stall, truncation, oversize). With a length the reply carries Content-Length;
// without one it is chunked.
void InstallBody(httplib::Response& res, const std::string& contentType,
                 std::optional<std::uint64_t> length, ChunkSource source,
                 const std::optional<FaultSpec>& fault);

// Body bytes written by streamed replies on this worker thread since the last reset; the request
// log reads it after the reply has gone out.
std::uint64_t& StreamedBytesOfThisThread();

}  // namespace velk::gateway
