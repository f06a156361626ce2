#pragma once

#include <cstdint>
#include <string>

namespace velk {

// One series of a study as the answering Orthanc lists it.
struct OrthancSeriesSummary {
    std::string orthancId;
    std::string seriesInstanceUID;
    std::string modality;
    std::string seriesDescription;
    std::string seriesNumber;
    std::string protocolName;
    std::int32_t instanceCount = 0;
};

}  // namespace velk
