/*
 * Checks how loaded and recent studies become list rows, comparing the rows returned by
 * OrganizationStudyRows and RecentStudyRows with literal expectations. One fixed set of five
 * studies feeds every test. The organization tests pass a search text, the text the server has
 * already answered and a type number, then mostly compare ids in order. The recent test passes
 * JSON entries beside the same studies, to show what an entry takes from its loaded counterpart.
 * Since the studies are shared, changing one can alter the expectations of several tests.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/studylist/StudyListRows.h"
#include "core/ModalityClassification.h"

namespace velk {
namespace {

// Only the modalities list has a default, so a study that leaves it out is classified from its
// modality, description and body part.
ViewerStudySummary Study(const char* orthancId, const char* uid, const char* patient,
                         const char* modality, const char* description, const char* bodyPart,
                         const char* date, const char* modalities = "") {
    ViewerStudySummary study;
    study.orthancId = orthancId;
    study.studyInstanceUID = uid;
    study.patientName = patient;
    study.modality = modality;
    study.modalitiesInStudy = modalities;
    study.studyDescription = description;
    study.bodyPart = bodyPart;
    study.studyDate = date;
    return study;
}

// Each study covers a different path: o-cbct and o-ct share the raw modality CT but differ in
// class, o-pano has no patient name, and o-mr is recognised as MRI only through its modalities
// list, where the escaped text holds a single backslash. Dates come in both compact and dashed
// form, and one is empty.
const std::vector<ViewerStudySummary> kStudies = {
    Study("o-cbct", "1.2.1", "Alpha^Anna", "CT", "CBCT maxilla", "HEAD", "20240305"),
    Study("o-ct", "1.2.2", "Bravo^Bert", "CT", "Sinus", "", "2023-11-20"),
    Study("o-pano", "1.2.3", "", "DX", "Panoramic", "JAW", "20240105"),
    Study("o-mr", "1.2.4", "Delta^Dora", "OT", "Tmj", "", "", "SR\\MR"),
    Study("o-other", "1.2.5", "Echo^Emil", "SR", "Spectacle report", "", "20240305"),
};

// Keeps order and duplicates, so comparing with an expected list also fails on reordered or
// repeated rows.
QStringList Ids(const std::vector<StudyListRow>& rows) {
    QStringList ids;
    for (const StudyListRow& row : rows) ids << row.orthancId;
    return ids;
}

TEST(OrganizationStudyRows, SearchesTheShownTextTheUidTheDescriptionAndTheBodyPart) {
    struct Case {
        const char* search;
        QStringList ids;
    };
    // Searches are trimmed and ignore case. For example, "05 mar" finds the two studies dated
    // 20240305 because their rows show "05 Mar 2024", and "mri" finds o-mr through its class name
    // although its raw modality is OT.
    const Case cases[] = {
        {"", {"o-cbct", "o-ct", "o-pano", "o-mr", "o-other"}},
        {"  ALPHA ", {"o-cbct"}},
        // The class name is shown, so "ct" finds CT and CBCT, and any description with it.
        {" ct ", {"o-cbct", "o-ct", "o-other"}},
        {"unnamed", {"o-pano"}},
        {"05 mar", {"o-cbct", "o-other"}},
        {"1.2.4", {"o-mr"}},
        {"jaw", {"o-pano"}},
        {"sinus", {"o-ct"}},
        {"mri", {"o-mr"}},
        // Neither the raw modality, the raw date nor the Orthanc id is searched.
        {"dx", {}},
        {"20240305", {}},
        {"o-ct", {}},
    };
    for (const Case& c : cases) {
        // The empty third argument means no server answer covers the search, so the rows are
        // matched locally.
        EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, c.search, "", kAllStudyTypes)), c.ids)
            << c.search;
    }
}

// The server searched these rows for this very text, also by what the list cannot see (the
// patient id): they are all shown, still narrowed by type.
TEST(OrganizationStudyRows, RowsTheServerFoundForTheSearchAreNotFilteredAgain) {
    struct Case {
        const char* search;
        const char* answered;
        int type;
        QStringList ids;
    };
    // The two texts count as the same after trimming and ignoring case, so " pat-a1 " equals
    // "PAT-A1". "PAT-A12" differs, which brings back local matching, and no row contains it.
    const Case cases[] = {
        {"PAT-A1", "PAT-A1", kAllStudyTypes, {"o-cbct", "o-ct", "o-pano", "o-mr", "o-other"}},
        {" pat-a1 ", "PAT-A1", kAllStudyTypes, {"o-cbct", "o-ct", "o-pano", "o-mr", "o-other"}},
        {"PAT-A1", "PAT-A1", static_cast<int>(ModalityClass::CT), {"o-ct"}},
        // Typed on since: the stored rows answer at once until the server does.
        {"PAT-A12", "PAT-A1", kAllStudyTypes, {}},
        {"alpha", "", kAllStudyTypes, {"o-cbct"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, c.search, c.answered, c.type)), c.ids)
            << c.search << " / " << c.answered;
    }
}

TEST(OrganizationStudyRows, TheTypeFilterKeepsOneClass) {
    // The filter goes by derived class, not raw modality: o-cbct also has modality CT but is left
    // out here.
    EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, "", "", static_cast<int>(ModalityClass::CT))),
              QStringList{"o-ct"});
    EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, "", "", static_cast<int>(ModalityClass::Other))),
              QStringList{"o-other"});
    // The only DX study is classed as Panoramic by its description, so nothing is left for X-ray,
    // whatever the search matches.
    EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, "a", "", static_cast<int>(ModalityClass::XRay))),
              QStringList{});
    EXPECT_EQ(Ids(OrganizationStudyRows(kStudies, "", "", static_cast<int>(ModalityClass::MRI))),
              QStringList{"o-mr"});
}

TEST(OrganizationStudyRows, RowsCarryTheTextsAsReceived) {
    const auto rows = OrganizationStudyRows(kStudies, "unnamed", "", kAllStudyTypes);
    // A fatal check, because indexing an empty result below would be undefined behaviour.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "Unnamed patient\nPanoramic  |  05 Jan 2024");
    EXPECT_EQ(rows[0].toolTip,
              "Study UID: 1.2.3\nStudy type: Panoramic\nViewer mode: 2D review\nBody part: JAW");
    EXPECT_EQ(rows[0].studyInstanceUID, "1.2.3");
    // The placeholder name and the formatted date exist only in the display text; the fields keep
    // the raw values.
    EXPECT_EQ(rows[0].patientName, "");
    EXPECT_EQ(rows[0].modality, "DX");
    EXPECT_EQ(rows[0].studyDate, "20240105");
}

TEST(RecentStudyRows, EntriesBorrowFromTheLoadedStudyWithTheSameUid) {
    const QList<QJsonObject> recent = {
        {{"orthancId", "o-cbct"},
         {"studyUID", "1.2.1"},
         {"patientName", "Alpha^Anna"},
         {"modality", "CT"},
         {"studyDate", "20240305"}},
        // Not loaded: classified from its modality alone.
        {{"orthancId", "o-gone"},
         {"studyUID", "9.9"},
         {"patientName", "Gone^Gary"},
         {"modality", "CT"},
         {"studyDate", "20200101"}},
        // Only the UID matches a loaded study, and only exactly.
        {{"studyUID", "1.2.3 "}, {"modality", "DX"}},
        {{"studyUID", "1.2.3"}},
    };
    const auto rows = RecentStudyRows(recent, kStudies, kAllStudyTypes);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].text, "Alpha^Anna\nCBCT  |  05 Mar 2024");
    EXPECT_EQ(rows[0].toolTip,
              "Study UID: 1.2.1\nStudy type: CBCT\nViewer mode: Viewer review\nBody part: HEAD");
    EXPECT_EQ(rows[1].text, "Gone^Gary\nCT  |  01 Jan 2020");
    EXPECT_EQ(rows[1].toolTip, "Study UID: 9.9\nStudy type: CT\nViewer mode: Viewer review");
    EXPECT_EQ(rows[2].text, "Unnamed patient\nX-ray  |  Date unavailable");
    // The description of the loaded study makes this entry Panoramic, yet its date stays
    // unavailable although that study has 20240105. The id and modality below are not filled in
    // either.
    EXPECT_EQ(rows[3].text, "Unnamed patient\nPanoramic  |  Date unavailable");
    EXPECT_EQ(rows[3].orthancId, "");
    EXPECT_EQ(rows[3].modality, "");

    // The filter uses the borrowed class: the first entry says CT but passes as CBCT, while the
    // entry for 9.9 stays CT and drops out.
    const auto cbctOnly = RecentStudyRows(recent, kStudies, static_cast<int>(ModalityClass::CBCT));
    ASSERT_EQ(cbctOnly.size(), 1u);
    EXPECT_EQ(cbctOnly[0].orthancId, "o-cbct");
}

}  // namespace
}  // namespace velk
