/*
 * Checks the functions that turn raw study, user and progress data into display texts, with no
 * widgets involved. The label and progress tests run tables in which each row holds the inputs and
 * the expected output. The study tests first build a StudyDisplayTexts, where fallbacks, trimming
 * and UID shortening happen, and pass it on to the functions that compose the subtitle, the
 * tooltip and the mode badge.
 */
#include "viewer/chrome/LoadingProgressText.h"
#include "viewer/chrome/StudyDisplayTexts.h"
#include "viewer/chrome/WorkspaceLabelText.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

// The first three fields are the arguments in call order.
struct WorkspaceLabelCase {
    const char* organization;
    const char* user;
    const char* email;
    const char* expected;
};

// A blank organization becomes "Clinical workspace" and a blank user name gives way to the email.
// Blank includes strings of spaces and tabs only, not just empty ones.
TEST(ChromeWorkspaceLabel, NamesTheOrganizationAndTheUserWithFallbacks) {
    const WorkspaceLabelCase cases[] = {
        {"Riverside Dental", "Ana Ruiz", "ana@example.org", "Riverside Dental  •  Ana Ruiz"},
        {"Riverside Dental", "  ", "ana@example.org", "Riverside Dental  •  ana@example.org"},
        {"", "Ana Ruiz", "ana@example.org", "Clinical workspace  •  Ana Ruiz"},
        {" \t", "", "ana@example.org", "Clinical workspace  •  ana@example.org"},
        // Names that are not blank are shown as stored, blanks and all.
        {" Riverside ", " Ana ", "", " Riverside   •   Ana "},
        // A placeholder in a name stays text.
        {"%1 Dental", "%2", "", "%1 Dental  •  %2"},
    };
    for (const WorkspaceLabelCase& c : cases) {
        EXPECT_EQ(WorkspaceLabelText(c.organization, c.user, c.email), QString(c.expected))
            << c.organization << " / " << c.user;
    }
}

// Here detail is the reported text passed in, while detailText is the explanatory line expected
// back. The fields from title on are results.
struct ProgressCase {
    const char* detail;
    int done;
    int total;
    const char* title;
    const char* detailText;
    int maximum;
    int value;
    const char* format;
};

// Counts appear only when done is at least 0 and total is above 0: both 4 of 0 and -1 of 10 give
// the busy range 0 to 0 with an empty format. For busy reports, the word cache in either letter
// case selects the cache line. For counted downloads, done below total reads as downloading, and
// done at or above total as complete.
TEST(ChromeLoadingProgress, ShowsBusyOrCountsAndTheMatchingDetail) {
    const ProgressCase cases[] = {
        {"Checking volume cache…", -1, -1, "Checking volume cache…",
         "Checking the private local cache before using the network", 0, 0, ""},
        {"Reading the CACHE", 4, 0, "Reading the CACHE",
         "Checking the private local cache before using the network", 0, 0, ""},
        {"Listing series", -1, 10, "Listing series", "This can take longer for large CBCT series",
         0, 0, ""},
        {"  ", -1, -1, "Loading study", "This can take longer for large CBCT series", 0, 0, ""},
        {"Downloading", 3, 10, "Downloading", "Securely downloading this series from Velk Cloud",
         10, 3, "3 / 10"},
        {"Downloading", 0, 10, "Downloading", "Securely downloading this series from Velk Cloud",
         10, 0, "0 / 10"},
        {"Downloading", 10, 10, "Downloading",
         "Download complete. Preparing the diagnostic viewer…", 10, 10, "10 / 10"},
        // More reported than expected: the bar stops at the total, the text keeps both counts.
        {"Downloading", 12, 10, "Downloading",
         "Download complete. Preparing the diagnostic viewer…", 10, 10, "12 / 10"},
    };
    for (const ProgressCase& c : cases) {
        const LoadingProgressText text = MakeLoadingProgressText(c.detail, c.done, c.total);
        // Names the row in a failure message, since the checks below are shared by the whole
        // table.
        SCOPED_TRACE(testing::Message() << c.detail << " " << c.done << "/" << c.total);
        EXPECT_EQ(text.title, QString(c.title));
        EXPECT_EQ(text.detail, QString(c.detailText));
        EXPECT_EQ(text.minimum, 0);
        EXPECT_EQ(text.maximum, c.maximum);
        EXPECT_EQ(text.value, c.value);
        EXPECT_EQ(text.format, QString(c.format));
    }
}

TEST(ChromeStudyTexts, BlankFieldsFallBackAndFillTheSubtitle) {
    const StudyDisplayTexts texts = MakeStudyDisplayTexts({" ", "", "\t", ""});
    EXPECT_EQ(texts.patient, "Unnamed patient");
    EXPECT_EQ(texts.uid, "UID unavailable");
    EXPECT_EQ(texts.modality, "Unknown modality");
    EXPECT_EQ(texts.date, "Date unavailable");
    // The subtitle puts "Study " before the UID text, so the fallback "UID unavailable" reads as
    // "Study UID unavailable".
    EXPECT_EQ(StudySubtitle(texts),
              "Unknown modality  ·  Date unavailable  ·  Study UID unavailable");
    EXPECT_EQ(StudyUidToolTip(texts), "Study Instance UID: UID unavailable");
}

// Unlike the names in the workspace label, study fields lose their outer blanks, and the composed
// texts use the trimmed values.
TEST(ChromeStudyTexts, FieldsAreTrimmed) {
    const StudyDisplayTexts texts =
        MakeStudyDisplayTexts({" DOE^JANE ", " 1.2.3 ", " CT", "20240131 "});
    EXPECT_EQ(texts.patient, "DOE^JANE");
    EXPECT_EQ(texts.uid, "1.2.3");
    EXPECT_EQ(texts.modality, "CT");
    EXPECT_EQ(texts.date, "20240131");
    EXPECT_EQ(StudySubtitle(texts), "CT  ·  20240131  ·  Study 1.2.3");
    EXPECT_EQ(StudyUidToolTip(texts), "Study Instance UID: 1.2.3");
}

// The limit is 32 characters: up to there a UID stays whole, beyond it the middle becomes one
// ellipsis. The 64 character UID shrinks to 18 + 1 + 8 = 27.
TEST(ChromeStudyTexts, LongUidsKeepTheirFirst18AndLast8Characters) {
    const QString uid64 = "1.2.826.0.1.3680043.8.498.12345678901234567890123456789012345678";
    ASSERT_EQ(uid64.size(), 64);
    EXPECT_EQ(ShortStudyUid(uid64), "1.2.826.0.1.368004…12345678");
    const QString uid32 = "1.2.840.113619.2.55.3.604688119";
    // The literal above has 31 characters; the added digit brings it to 32, the longest length
    // left unchanged.
    const QString uid32Padded = uid32 + "9";
    ASSERT_EQ(uid32Padded.size(), 32);
    EXPECT_EQ(ShortStudyUid(uid32Padded), uid32Padded);
    const QString uid33 = uid32Padded + "7";
    // One character more and the cut begins: of 33 characters 26 are kept and 7 give way to the
    // ellipsis.
    EXPECT_EQ(ShortStudyUid(uid33), uid33.left(18) + QChar(0x2026) + uid33.right(8));
    // Trimming comes before shortening. Otherwise the trailing blank would take one of the last
    // eight places.
    EXPECT_EQ(MakeStudyDisplayTexts({"", " " + uid64 + " ", "", ""}).shortUid,
              "1.2.826.0.1.368004…12345678");
}

// The badge is the modality followed by "2D". A blank modality gives "2D Study" instead of putting
// the fallback text into the badge.
TEST(ChromeStudyTexts, TwoDModeBadgeNamesTheModality) {
    EXPECT_EQ(TwoDModeBadgeText(MakeStudyDisplayTexts({"", "", "PX", ""})), "PX 2D");
    EXPECT_EQ(TwoDModeBadgeText(MakeStudyDisplayTexts({"", "", " ", ""})), "2D Study");
    // Only the fallback counts as unknown, not a modality that merely reads alike.
    EXPECT_EQ(TwoDModeBadgeText(MakeStudyDisplayTexts({"", "", "unknown modality", ""})),
              "unknown modality 2D");
}

}  // namespace
}  // namespace velk
