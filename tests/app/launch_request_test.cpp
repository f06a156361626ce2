/*
 * Feeds two tables of inputs to the launch link parser and to the API base normaliser, and
 * compares each result with an optional value in which nullopt means refused. The link table
 * covers how the study UID is checked and which of several arguments is taken. The base table
 * covers the address rules in detail, and the link table samples them to show that the parser
 * applies them too. Both build their vendor hosts from the same domain value.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <optional>

#include "app/BuildValues.h"
#include "app/launch/LaunchApiBase.h"
#include "app/launch/LaunchRequest.h"

namespace velk {
namespace {

const QString kDomain = VendorServiceDomain();
// Goes first in each argument list, as a program path does on a command line, so the case without
// arguments still passes one element.
const QString kProgram = QStringLiteral("/opt/velk/VELKWorkstation");

QString Link(const QString& query) {
    return "velk-viewer://report?" + query;
}

struct LinkCase {
    const char* name;
    QStringList arguments;  // after the program path
    // nullopt means that none of the arguments gives a request.
    std::optional<LaunchRequest> expected;
};

// GoogleTest finds this overload through the namespace of LinkCase and prints the name on failure
// instead of the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

class LaunchRequestTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LaunchRequestTest, FindsTheFirstAcceptableLink) {
    const LinkCase& c = GetParam();
    const auto request = ParseLaunchRequest(QStringList{kProgram} + c.arguments);
    // Must be an ASSERT: when just one side has a value, going on would dereference an empty
    // optional. When both are empty the case has passed and the next line leaves.
    ASSERT_EQ(request.has_value(), c.expected.has_value());
    if (!request) return;
    EXPECT_EQ(request->studyInstanceUID, c.expected->studyInstanceUID);
    EXPECT_EQ(request->apiBase, c.expected->apiBase);
}

// "1." and 62 digits make 64 characters, the longest UID that is accepted; the constant below has
// one more and is refused.
const QString kUid64 = "1." + QString("2").repeated(62);
const QString kUid65 = "1." + QString("2").repeated(63);

// A base is cut to scheme, host and port, so the path /api/ after port 81 disappears. A refused
// base drops its whole link, good UID or not: 1.2 is passed over and the next argument supplies
// 3.4. Case names hold blanks and commas, which GoogleTest does not allow in test names, so the
// tests are named by index, such as case0.
INSTANTIATE_TEST_SUITE_P(
    Links, LaunchRequestTest,
    ::testing::Values(
        LinkCase{"plain",
                 {Link("studyInstanceUID=1.2.840.10008.1")},
                 LaunchRequest{"1.2.840.10008.1", ""}},
        LinkCase{"capitals",
                 {"VELK-VIEWER://REPORT?studyInstanceUID=1.2.840.10008.1"},
                 LaunchRequest{"1.2.840.10008.1", ""}},
        LinkCase{"spaces trimmed",
                 {Link("studyInstanceUID=%20%201.2.3%20")},
                 LaunchRequest{"1.2.3", ""}},
        LinkCase{"64 characters", {Link("studyInstanceUID=" + kUid64)}, LaunchRequest{kUid64, ""}},
        LinkCase{"65 characters", {Link("studyInstanceUID=" + kUid65)}, std::nullopt},
        LinkCase{"two dots", {Link("studyInstanceUID=1..2")}, std::nullopt},
        LinkCase{"leading dot", {Link("studyInstanceUID=.1.2")}, std::nullopt},
        LinkCase{"trailing dot", {Link("studyInstanceUID=1.2.")}, std::nullopt},
        LinkCase{"letter", {Link("studyInstanceUID=1.2a.3")}, std::nullopt},
        LinkCase{"empty uid", {Link("studyInstanceUID=")}, std::nullopt},
        LinkCase{"missing uid", {Link("apiBase=http://localhost")}, std::nullopt},
        LinkCase{"other host", {"velk-viewer://open?studyInstanceUID=1.2"}, std::nullopt},
        LinkCase{"other scheme", {"https://report?studyInstanceUID=1.2"}, std::nullopt},
        LinkCase{"path, port, fragment and other keys ignored",
                 {"velk-viewer://report:99/x/y?x=1&studyInstanceUID=1.2#frag"},
                 LaunchRequest{"1.2", ""}},
        LinkCase{"loopback api base",
                 {Link("studyInstanceUID=1.2&apiBase=http://localhost:81/api/")},
                 LaunchRequest{"1.2", "http://localhost:81"}},
        LinkCase{"vendor api base",
                 {Link("studyInstanceUID=1.2&apiBase=https://eu.api." + kDomain + "/v1")},
                 LaunchRequest{"1.2", "https://eu.api." + kDomain}},
        LinkCase{
            "empty api base", {Link("studyInstanceUID=1.2&apiBase=")}, LaunchRequest{"1.2", ""}},
        LinkCase{"refused api base skips the link, a later one is taken",
                 {Link("studyInstanceUID=1.2&apiBase=https://attacker.example"),
                  Link("studyInstanceUID=3.4")},
                 LaunchRequest{"3.4", ""}},
        LinkCase{"credentials in the api base skip the link",
                 {Link("studyInstanceUID=1.2&apiBase=http://user:pw@localhost:81")},
                 std::nullopt},
        LinkCase{"first acceptable wins",
                 {"not a link", Link("studyInstanceUID=5.6"), Link("studyInstanceUID=7.8")},
                 LaunchRequest{"5.6", ""}},
        LinkCase{"no link at all", {}, std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

struct ApiBaseCase {
    QString raw;
    // An empty string and nullopt differ: blank input is accepted and gives "", refused input
    // gives nullopt.
    std::optional<QString> expected;
};

// The quotes make blank inputs visible in a failure message.
void PrintTo(const ApiBaseCase& c, std::ostream* os) {
    *os << '"' << c.raw.toStdString() << '"';
}

class LaunchApiBaseTest : public ::testing::TestWithParam<ApiBaseCase> {};

TEST_P(LaunchApiBaseTest, AcceptsOnlyLoopbackAndVendorBases) {
    EXPECT_EQ(NormalizeLaunchApiBase(GetParam().raw), GetParam().expected);
}

// The dot decides what a subdomain is: "api." before the domain is accepted, other letters joined
// straight to it are not, and neither is a further suffix after it. Vendor hosts need https,
// loopback hosts may use http. User info refuses a base, even an empty name before "@". Accepted
// hosts come back in lower case.
INSTANTIATE_TEST_SUITE_P(
    Bases, LaunchApiBaseTest,
    ::testing::Values(
        ApiBaseCase{"", QString("")}, ApiBaseCase{"   ", QString("")},
        ApiBaseCase{"http://localhost:81/api/x/?y=1#top", QString("http://localhost:81")},
        ApiBaseCase{"https://[::1]:444/", QString("https://[::1]:444")},
        ApiBaseCase{"http://127.0.0.1", QString("http://127.0.0.1")},
        ApiBaseCase{" https://LOCALHOST/// ", QString("https://localhost")},
        ApiBaseCase{"ftp://localhost/", std::nullopt},
        ApiBaseCase{"https://" + kDomain, "https://" + kDomain},
        ApiBaseCase{"https://api." + kDomain + "/v1/", "https://api." + kDomain},
        ApiBaseCase{"https://EU.API." + kDomain.toUpper() + ":8443/x?q#f",
                    "https://eu.api." + kDomain + ":8443"},
        ApiBaseCase{"http://api." + kDomain, std::nullopt},
        ApiBaseCase{"https://evil" + kDomain, std::nullopt},
        ApiBaseCase{"https://" + kDomain + ".evil.example", std::nullopt},
        ApiBaseCase{"https://other.example", std::nullopt},
        ApiBaseCase{"https://user:pw@api." + kDomain, std::nullopt},
        ApiBaseCase{"https://user@api." + kDomain, std::nullopt},
        ApiBaseCase{"http://:pw@localhost:81", std::nullopt},
        ApiBaseCase{"https://@localhost", std::nullopt}, ApiBaseCase{"localhost:81", std::nullopt},
        ApiBaseCase{"https://", std::nullopt}, ApiBaseCase{"file:///etc/passwd", std::nullopt},
        ApiBaseCase{"http://local host", std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace velk
