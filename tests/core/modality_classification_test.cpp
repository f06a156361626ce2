/*
 * Feeds ClassifyModality a table of inputs and checks the class it returns, then probes
 * MatchesDicomMultiValue directly with small token strings. The table shows both what an input can
 * trigger and which rule wins when several apply, so a row that changes its result points to a
 * changed rule or a changed order of rules.
 */
#include "core/ModalityClassification.h"

#include <gtest/gtest.h>

namespace velk {
namespace {

TEST(ClassifyModality, RuleTable) {
    struct Case {
        const char* modality;
        const char* description;
        const char* second;
        const char* list;
        ModalityClass expected;
    };
    // Rows with two clues fix the order of the rules: the code PANO beats the word in its
    // description, while "cbct" beats "cephalometric". The list is split into codes but the
    // modality is not, so "CT\\SR" as the modality gives Other.
    const Case cases[] = {
        {"ct", "CBCT maxilla", "", "", ModalityClass::CBCT},
        {"ct", "Cone beam scan", "", "", ModalityClass::CBCT},
        {"OT", "", "", "CT\\SR", ModalityClass::CT},
        {"OT", "", "", "SR,PX", ModalityClass::Other},
        {"CT\\SR", "", "", "", ModalityClass::Other},
        {"DX", "Panoramic", "", "", ModalityClass::Panoramic},
        {"DX", "Chest", "", "", ModalityClass::XRay},
        {"MR", "", "", "", ModalityClass::MRI},
        {"MRI", "", "", "", ModalityClass::MRI},
        {"PT", "", "", "", ModalityClass::NuclearMedicine},
        {"SPECT", "", "", "", ModalityClass::NuclearMedicine},
        {"CT", "", "cephalometric", "", ModalityClass::Cephalometric},
        {"PANO", "CephaloMetric", "", "", ModalityClass::Panoramic},
        {"", "cbct", "cephalometric", "", ModalityClass::CBCT},
        {"", "", "", "", ModalityClass::Other},
        {"us", "", "", "", ModalityClass::Ultrasound},
        {"", "", "", "SR/MG", ModalityClass::Mammography},
        {"", "", "", "SR;XA", ModalityClass::XRay},
        {"", "", "", " CR", ModalityClass::XRay},
        {"", "CT head", "", "", ModalityClass::Other},    // codes never come from descriptions
        {"PANORAMIC", "", "", "", ModalityClass::Other},  // words never come from the modality
        {"", "", "", "CBCT\\CT", ModalityClass::CBCT},
        {"RF", "", "", "", ModalityClass::XRay},
        {"", "Pan", "oramic", "", ModalityClass::Other},  // joined with a space
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyModality(c.modality, c.description, c.second, c.list), c.expected)
            << c.modality << "|" << c.description << "|" << c.second << "|" << c.list;
    }
}

TEST(MatchesDicomMultiValue, TokensAndEmptyTokens) {
    EXPECT_TRUE(MatchesDicomMultiValue("CT", "", "CT"));
    // The doubled separator leaves an empty token between SR and CT, and the search has to go on
    // past it.
    EXPECT_TRUE(MatchesDicomMultiValue("", "SR\\\\CT", "CT"));
    EXPECT_FALSE(MatchesDicomMultiValue("X", "SR\\\\", "CT"));
    // Trimming both sides would make these equal, so the false result shows that spaces count.
    EXPECT_FALSE(MatchesDicomMultiValue("X", " CT ", "CT "));
    EXPECT_FALSE(MatchesDicomMultiValue("X", "ct", "CT"));
}

}  // namespace
}  // namespace velk
