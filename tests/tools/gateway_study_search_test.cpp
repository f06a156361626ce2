#include <gtest/gtest.h>

#include "tools/gateway/StudySearch.h"

namespace velk::gateway {
namespace {

TEST(GatewayShownStudyDate, ShowsTheDateAsTheWorkstationsListDoes) {
    const std::pair<std::string, std::string> cases[] = {
        {"20240305", "05 Mar 2024"},
        {"20241231", "31 Dec 2024"},
        {"20240305101500", "05 Mar 2024"},
        {"20241305", "20241305"},
        {"2024-03-05", "05 Mar 2024"},
        {"2024-03-05T10:20:00", "05 Mar 2024"},
        {"   ", "Date unavailable"},
        {"", "Date unavailable"},
        {"20240230", "20240230"},
        {"2024/03/05 and more", "2024/03/05"},
        {"abc", "abc"},
    };
    for (const auto& [date, shown] : cases) EXPECT_EQ(ShownStudyDate(date), shown) << date;
}

TEST(GatewayStudySearch, MatchesWhatTheListShowsAndThePatientId) {
    const StudySearchFields cbct{"Alpha^Anna",   "PAT-A1", "20240105", "1.2.826.0.1.77",
                                 "CBCT phantom", "HEAD",   "CT",       "CT"};
    const StudySearchFields unnamed{"  ", "X9", "", "1.2.3", "", "", "DX", "DX"};
    struct Case {
        const char* needle;
        bool cbct;
        bool unnamed;
    };
    for (const Case& c : {
             Case{"", true, true},
             Case{"alpha^anna", true, false},
             Case{"pat-a1", true, false},  // the patient id, which the list never shows
             Case{"jan", true, false},     // the date as shown, not as stored
             Case{"05 jan 2024", true, false},
             Case{"2024", true, false},
             Case{"20240105", false, false},    // the raw date is not what the reader sees
             Case{"cbct  |  05", true, false},  // across the item's line, as the list joins it
             Case{"1.2.826", true, false},      // the UID
             Case{"phantom", true, false},      // the description
             Case{"head", true, false},         // the body part
             Case{"unnamed patient", false, true},
             Case{"x-ray", false, true},  // the type's display name
             Case{"date unavailable", false, true},
             Case{"dx", false, false},  // nor the raw modality code
             Case{"bravo", false, false},
         }) {
        SCOPED_TRACE(c.needle);
        EXPECT_EQ(StudyMatchesSearch(cbct, c.needle), c.cbct);
        EXPECT_EQ(StudyMatchesSearch(unnamed, c.needle), c.unnamed);
    }
}

}  // namespace
}  // namespace velk::gateway
