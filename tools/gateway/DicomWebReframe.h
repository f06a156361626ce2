#pragma once

#include <string>
#include <vector>

#include "tools/gateway/FaultSwitches.h"
#include "tools/gateway/ReplyBody.h"

namespace velk::gateway {

// The Content-Type of a series that the gateway frames itself.
std::string ReframedContentType(const std::string& boundary, bool quoted);

// A multipart/related series built from Orthanc's instance files, one part at a time, with the
// fault's framing variant (LF line ends, preamble, too few or too many parts) and the failure of
// its n-th instance (the connection is cut inside that part).
ChunkSource ReframedSeries(const std::string& orthancUrl, std::vector<std::string> instanceIds,
                           const std::string& boundary, const FaultSpec& fault);

}  // namespace velk::gateway
