/*
 * Checks FindLoadableSeries against a table of series lists: which entries it reports as loadable,
 * and which of those it suggests. A case is written as pairs of modality and instance count,
 * SeriesOf turns them into the summaries the function takes, and both results come back as indices
 * into that same list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "viewer/study/SeriesChoice.h"

namespace velk {
namespace {

struct ChoiceCase {
    const char* name;
    std::vector<std::pair<const char*, int>> series;  // modality, instance count
    // Indices into series, ascending, of the entries with a positive count: {"OT", 0}, {"SR", 1}
    // gives {1}. A negative count is treated as empty.
    std::vector<std::size_t> loadable;
    // Also an index into the whole series list, not into loadable; nullopt when nothing is
    // loadable.
    std::optional<std::size_t> suggested;
};

std::vector<OrthancSeriesSummary> SeriesOf(const ChoiceCase& c) {
    std::vector<OrthancSeriesSummary> list;
    for (const auto& [modality, count] : c.series) {
        OrthancSeriesSummary s;
        // The size is taken before the push, so the number in the id equals the entry's index:
        // series-0, series-1 and so on.
        s.orthancId = "series-" + std::to_string(list.size());
        s.modality = modality;
        s.instanceCount = count;
        list.push_back(s);
    }
    return list;
}

// Modality outranks size only from two instances up: a CT with 2 beats an OT with 500, but a CT
// with 1 loses to an OT with 40.
TEST(FindLoadableSeries, KeepsSeriesWithInstancesAndSuggestsTheDiagnosticOne) {
    const std::vector<ChoiceCase> cases = {
        {"empty list", {}, {}, std::nullopt},
        {"all empty", {{"CT", 0}, {"MR", -3}}, {}, std::nullopt},
        {"one series of any modality", {{"OT", 0}, {"SR", 1}}, {1}, 1},
        {"equal CT series: the first", {{"CT", 120}, {"CT", 120}}, {0, 1}, 0},
        {"larger diagnostic series wins", {{"MR", 10}, {"PT", 30}, {"NM", 20}}, {0, 1, 2}, 1},
        {"single-instance CT loses to a large OT", {{"CT", 1}, {"OT", 40}}, {0, 1}, 1},
        {"diagnostic beats a larger other", {{"OT", 500}, {"CT", 2}}, {0, 1}, 1},
        {"lower case and CBCT are not diagnostic",
         {{"ct", 50}, {"CBCT", 80}, {"SC", 60}},
         {0, 1, 2},
         1},
        {"largest of the others, first on ties", {{"DX", 3}, {"PX", 7}, {"SC", 7}}, {0, 1, 2}, 1},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesCandidates found = FindLoadableSeries(SeriesOf(c));
        EXPECT_EQ(found.loadable, c.loadable);
        EXPECT_EQ(found.suggested, c.suggested);
    }
}

}  // namespace
}  // namespace velk
