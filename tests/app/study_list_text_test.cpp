/*
 * Pins the exact wording shown for studies: class names, dates, item text, tooltips and the
 * messages for empty lists, along with the classification behind them. The formatters are called
 * directly with literal input, so no study objects are needed. Class names and formatted dates
 * reappear inside the longer texts, so a change to either also breaks the tests further down.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "app/studylist/StudyListText.h"

namespace velk {
namespace {

TEST(ModalityClassName, NamesEveryClassAndCallsTheRestOther) {
    // Classes are passed as plain integers, so these numbers must stay in step with the names.
    // Values just outside the range, -1 and 10, fall back to the same name as 0.
    const std::pair<int, const char*> cases[] = {
        {1, "CT"},         {2, "CBCT"},        {3, "MRI"},
        {4, "X-ray"},      {5, "Panoramic"},   {6, "Cephalometric"},
        {7, "Ultrasound"}, {8, "Mammography"}, {9, "PET / Nuclear Medicine"},
        {0, "Other"},      {-1, "Other"},      {10, "Other"}};
    for (const auto& [value, name] : cases) EXPECT_EQ(ModalityClassName(value), name) << value;
}

TEST(FormatStudyDate, ReadsIsoAndDicomDatesAndShowsTheRestAsGiven) {
    // Text that cannot be read as a date is cut to ten characters: "2024/03/05 and more" becomes
    // "2024/03/05", while shorter text such as "20241305" comes back whole.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-05", "05 Mar 2024"},
        {"2024-03-05T10:20:00", "05 Mar 2024"},
        {"20240305", "05 Mar 2024"},
        {"20240305101500", "05 Mar 2024"},  // a date-time: its first eight characters
        {"", "Date unavailable"},
        {"   ", "Date unavailable"},
        {"2024/03/05 and more", "2024/03/05"},
        {"abc", "abc"},
        {"20241305", "20241305"},  // no thirteenth month
    };
    for (const auto& [date, shown] : cases) EXPECT_EQ(FormatStudyDate(date), shown) << date;
}

TEST(FormatStudyDate, MonthsAreEnglishWhateverTheLocale) {
    // The default locale is shared by the whole process, so it is saved here and put back at the
    // end. The checks between are non-fatal EXPECTs; a failing ASSERT would return early and leave
    // German set for later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatStudyDate("2024-03-05"), "05 Mar 2024");
    EXPECT_EQ(FormatStudyDate("20241205"), "05 Dec 2024");
    QLocale::setDefault(before);
}

TEST(FormatStudyItemText, PatientFirstThenClassAndDate) {
    EXPECT_EQ(FormatStudyItemText(" Alpha^Anna ", ModalityClass::CBCT, "20240305"),
              "Alpha^Anna\nCBCT  |  05 Mar 2024");
    // A name of blanks only counts as missing, just like an empty one.
    EXPECT_EQ(FormatStudyItemText("   ", ModalityClass::Other, ""),
              "Unnamed patient\nOther  |  Date unavailable");
}

TEST(FormatStudyItemToolTip, TwoDClassesAreReviewedIn2DAndTheBodyPartIsOptional) {
    struct Case {
        ModalityClass modalityClass;
        const char* bodyPart;
        const char* toolTip;
    };
    // Ultrasound gets "Viewer review" together with CT and CBCT; the other four classes here get
    // "2D review". With an empty body part the last line is dropped, leaving no trailing newline.
    const Case cases[] = {
        {ModalityClass::CBCT, "HEAD",
         "Study UID: 1.2.3\nStudy type: CBCT\nViewer mode: Viewer review\nBody part: HEAD"},
        {ModalityClass::CT, "", "Study UID: 1.2.3\nStudy type: CT\nViewer mode: Viewer review"},
        {ModalityClass::XRay, "", "Study UID: 1.2.3\nStudy type: X-ray\nViewer mode: 2D review"},
        {ModalityClass::Panoramic, "JAW",
         "Study UID: 1.2.3\nStudy type: Panoramic\nViewer mode: 2D review\nBody part: JAW"},
        {ModalityClass::Cephalometric, "",
         "Study UID: 1.2.3\nStudy type: Cephalometric\nViewer mode: 2D review"},
        {ModalityClass::Mammography, "",
         "Study UID: 1.2.3\nStudy type: Mammography\nViewer mode: 2D review"},
        {ModalityClass::Ultrasound, "",
         "Study UID: 1.2.3\nStudy type: Ultrasound\nViewer mode: Viewer review"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatStudyItemToolTip("1.2.3", c.modalityClass, c.bodyPart), c.toolTip);
}

TEST(StudyModalityClass, ClassifiesByModalityDescriptionBodyPartAndModalities) {
    // More specific text wins over the modality: "CBCT phantom" turns CT into CBCT, and a body
    // part of "Cephalometric" does the same for DX. With the uninformative OT, the MR entry in the
    // modalities list decides, even though SR comes first.
    EXPECT_EQ(StudyModalityClass("CT", "CBCT phantom", "HEAD", "CT"), ModalityClass::CBCT);
    EXPECT_EQ(StudyModalityClass("PX", "Dental panoramic", "JAW", "PX"), ModalityClass::Panoramic);
    EXPECT_EQ(StudyModalityClass("OT", "", "", "SR\\MR"), ModalityClass::MRI);
    EXPECT_EQ(StudyModalityClass("DX", "", "Cephalometric", ""), ModalityClass::Cephalometric);
}

TEST(EmptyListText, SaysWhatIsEmptyAndWhy) {
    // A search that is not blank takes precedence over the type and is quoted trimmed, with its
    // case kept. The type is named only when the search is blank, as 3 gives "MRI"; -1 names no
    // type.
    EXPECT_EQ(EmptyOrganizationListText("  PAT-9 ", -1), "No studies match \"PAT-9\"");
    EXPECT_EQ(EmptyOrganizationListText("pat", 3), "No studies match \"pat\"");
    EXPECT_EQ(EmptyOrganizationListText(" ", 3), "No MRI studies");
    EXPECT_EQ(EmptyOrganizationListText("", -1), "No studies yet");
    EXPECT_EQ(EmptyRecentListText(false, -1), "No recent studies yet");
    // With false as the first argument the type is ignored, so 4 still gives the general message;
    // only true lets the type name appear.
    EXPECT_EQ(EmptyRecentListText(false, 4), "No recent studies yet");
    EXPECT_EQ(EmptyRecentListText(true, 4), "No recent X-ray studies");
}

}  // namespace
}  // namespace velk
