/*
 * Sorts out which series can be opened and which to offer first, in one pass over the list plus a
 * second pass when no cross-sectional series qualified.
 */
#include "viewer/study/SeriesChoice.h"

#include <string_view>

namespace velk {
namespace {

bool IsDiagnosticModality(std::string_view modality) {
    return modality == "CT" || modality == "MR" || modality == "PT" || modality == "NM";
}

// Moves the suggestion to `index` when nothing is suggested yet or it has more instances.
void SuggestWhenLarger(SeriesCandidates& candidates,
                       const std::vector<OrthancSeriesSummary>& series, std::size_t index) {
    // The empty test comes first, since it guards the dereference; the strict comparison keeps the
    // earlier series on a tie.
    if (!candidates.suggested ||
        series[index].instanceCount > series[*candidates.suggested].instanceCount) {
        candidates.suggested = index;
    }
}

}  // namespace

SeriesCandidates FindLoadableSeries(const std::vector<OrthancSeriesSummary>& series) {
    SeriesCandidates candidates;
    for (std::size_t i = 0; i < series.size(); ++i) {
        if (series[i].instanceCount < 1) continue;
        candidates.loadable.push_back(i);
        // With CT 1, CR 300, MR 120 and CT 120, all four are loadable but index 2 is suggested.
        if (IsDiagnosticModality(series[i].modality) && series[i].instanceCount >= 2) {
            SuggestWhenLarger(candidates, series, i);
        }
    }
    if (!candidates.suggested) {
        for (const std::size_t i : candidates.loadable) SuggestWhenLarger(candidates, series, i);
    }
    return candidates;
}

}  // namespace velk
