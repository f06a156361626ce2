/*
 * Pins down which archive requests are accepted, which message a rejected one produces, and how an
 * instance identifier becomes a file path. The cases are plain tables, and the order of the checks
 * is part of what they fix.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/StudyArchiveRequest.h"

namespace velk {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

TEST(StudyArchiveRequestTest, SafeIdentifiersAreLettersDigitsDashAndUnderscore) {
    // Dots, both slashes, blanks, colons and non-ASCII bytes are all refused, so an accepted
    // identifier cannot name another directory. The empty one is refused as well.
    const std::pair<const char*, bool> cases[] = {
        {"abc_DEF-09", true}, {"0", true},    {"", false},         {".", false},
        {"..", false},        {"a.b", false}, {"../x", false},     {"a/b", false},
        {"a\\b", false},      {"a b", false}, {"\xc3\xa9", false}, {"a:b", false},
    };
    for (const auto& [id, safe] : cases) EXPECT_EQ(IsSafeInstanceIdentifier(id), safe) << id;
}

TEST(StudyArchiveRequestTest, ValidationReportsTheFirstProblem) {
    struct Case {
        StudyArchiveRequest request;
        const char* text;
    };
    // The first request lacks everything yet reports only the study, so the order is study,
    // series, then instances. With "ok", "../x", "ok" the unsafe second entry is reported before
    // the repeated third is reached.
    const Case cases[] = {
        {{"", "", {}}, "Study archive requires a Study Instance UID"},
        {{"1.2", "", {"a"}}, "Study archive requires a Series Instance UID"},
        {{"1.2", "1.2.3", {}}, "Study archive requires at least one instance"},
        {{"1.2", "1.2.3", {"ok", "../x", "ok"}}, "Unsafe Orthanc instance identifier: ../x"},
        {{"1.2", "1.2.3", {"a.b"}}, "Unsafe Orthanc instance identifier: a.b"},
        // Each identifier is checked for safety, then for repetition, in list order.
        {{"1.2", "1.2.3", {"a", "b", "a", "../x"}}, "Duplicate Orthanc instance identifier: a"},
        {{"1.2", "1.2.3", {"a", ""}}, "Unsafe Orthanc instance identifier: "},
    };
    for (const Case& c : cases) {
        EXPECT_THAT([&] { ValidateStudyArchiveRequest(c.request); },
                    ThrowsMessage<std::invalid_argument>(StrEq(c.text)));
    }
    EXPECT_NO_THROW(ValidateStudyArchiveRequest({"1.2", "1.2.3", {"abc_DEF-09", "x"}}));
}

TEST(StudyArchiveRequestTest, InstancePathAppendsTheExtension) {
    EXPECT_EQ(StudyArchiveInstancePath("/a/dicom", "abc"), "/a/dicom/abc.dcm");
}

}  // namespace
}  // namespace velk
