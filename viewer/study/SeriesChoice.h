#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "api/OrthancSeriesSummary.h"

namespace velk {

// The series of a study that can be opened, as indices into its series list in list order,
// and the one offered first (always one of them when set).
struct SeriesCandidates {
    std::vector<std::size_t> loadable;
    std::optional<std::size_t> suggested;
};

// Series without instances are never candidates. The suggestion prefers the largest
// cross-sectional series (CT, MR, PT, NM with at least two instances), else the largest
// series of any kind; ties keep the earlier one.
SeriesCandidates FindLoadableSeries(const std::vector<OrthancSeriesSummary>& series);

}  // namespace velk
