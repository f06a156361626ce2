/*
 * Pins down the small helpers around the API client, mostly with tables of input and expected
 * output, so adding a case means adding a row. No server runs: the client tests check only what
 * the constructor accepts and how a client without a session answers. The table loops record a
 * failure and go on, so one bad row does not hide the next.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "api/ApiJson.h"
#include "api/PercentEncodePathSegment.h"
#include "api/SafeWordFileName.h"
#include "api/VelkApiClient.h"
#include "api/VelkApiError.h"

namespace velk {
namespace {

// Encoding goes byte by byte over UTF-8 with uppercase hex, so the two bytes c3 a9 give %C3%A9. A
// slash becomes %2F and cannot split the segment, while dots pass, which keeps UIDs readable.
TEST(PercentEncodePathSegment, EncodesEverythingButUnreserved) {
    const std::vector<std::pair<std::string, QString>> rows = {
        {"abcXYZ019-._~", "abcXYZ019-._~"}, {"a b/c", "a%20b%2Fc"},
        {"../x?y#z%", "..%2Fx%3Fy%23z%25"}, {"\xc3\xa9", "%C3%A9"},
        {"1.2.840.10008", "1.2.840.10008"}, {"", ""},
    };
    for (const auto& [id, encoded] : rows) EXPECT_EQ(PercentEncodePathSegment(id), encoded) << id;
}

TEST(ApiJson, ErrorMessageAndCode) {
    struct Row {
        QByteArray body;
        QString message;
        QString code;
    };
    // The rows fix the order of choice: error if it is a string with more than blanks, then
    // message, then the fallback. Results are trimmed, and a number as error or code counts as
    // absent.
    const std::vector<Row> rows = {
        {R"({"error":"  ","message":"  Study not found  ","code":" NOT_FOUND "})",
         "Study not found", "NOT_FOUND"},
        {R"({"error":" Forbidden ","message":"other"})", "Forbidden", ""},
        {R"({"error":5,"message":"text","code":7})", "text", ""},
        {R"(["error"])", "fallback", ""},
        {"<html>502</html>", "fallback", ""},
        {"", "fallback", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ExtractApiErrorMessage(row.body, "fallback"), row.message) << row.body.data();
        EXPECT_EQ(ExtractApiErrorCode(row.body), row.code) << row.body.data();
    }
}

TEST(ApiJson, ParseJsonObjectNamesTheLabel) {
    EXPECT_EQ(ParseJsonObject(R"({"a":1})", "Velk login").value("a").toInt(), 1);
    try {
        ParseJsonObject("[1,2]", "Velk study list");
        FAIL();
    } catch (const VelkApiError& e) {
        EXPECT_EQ(e.Status(), 0);
        // An array is valid JSON, so the parser reports no error, yet the call still fails because
        // the top level is not an object.
        EXPECT_STREQ(e.what(), "Invalid JSON returned by Velk study list: no error occurred");
    }
    // These bodies do not parse at all: cut off, empty, and starting with a byte that UTF-8 does
    // not allow. The exact reason is the parser's wording, so only the prefix is fixed.
    for (const QByteArray& bad : {QByteArray("{\"a\":"), QByteArray(""), QByteArray("\xff{")}) {
        try {
            ParseJsonObject(bad, "Velk login");
            FAIL();
        } catch (const VelkApiError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("Invalid JSON returned by Velk login: ", 0), 0u);
            EXPECT_NE(text, "Invalid JSON returned by Velk login: no error occurred");
        }
    }
}

TEST(SafeWordFileName, KeepsOnlyPlainDocxBaseNames) {
    // The name is what follows the last slash or backslash; two dots in a row, a control
    // character, a missing base or another extension give the default name. The limit is 128
    // characters with the extension: 123 + 5 passes and 124 + 5 does not.
    const std::vector<std::pair<QString, QString>> rows = {
        {"Report 2026-03-01.docx", "Report 2026-03-01.docx"},
        {"REPORT.DOCX", "REPORT.DOCX"},
        {"reports/2026/Report.docx", "Report.docx"},
        {"C:\\Users\\x\\Report.docx", "Report.docx"},
        {"../../.bashrc.docx", ".bashrc.docx"},
        {"a/..", "VELK-Report.docx"},
        {"evil..docx", "VELK-Report.docx"},
        {"Report.doc", "VELK-Report.docx"},
        {"", "VELK-Report.docx"},
        {".docx", "VELK-Report.docx"},
        {"dir/", "VELK-Report.docx"},
        {"Re\nport.docx", "VELK-Report.docx"},
        {QString("Re") + QChar(0x7f) + "port.docx", "VELK-Report.docx"},
        {QString(123, 'x') + ".docx", QString(123, 'x') + ".docx"},
        {QString(124, 'x') + ".docx", "VELK-Report.docx"},
    };
    for (const auto& [server, local] : rows)
        EXPECT_EQ(SafeWordFileName(server), local) << server.toStdString();
}

TEST(VelkApiClientConfig, BaseUrlCheck) {
    // Trailing slashes are cut, while the case of the scheme and an inner path stay as given.
    const std::vector<std::pair<QString, QString>> accepted = {
        {"https://cloud.example.test", "https://cloud.example.test"},
        {"http://localhost:8042//", "http://localhost:8042"},
        {"HTTP://localhost", "HTTP://localhost"},
        {"http://127.0.0.1:9/", "http://127.0.0.1:9"},
        {"http://[::1]:8080", "http://[::1]:8080"},
        {"http://[::1]", "http://[::1]"},
        {"HTTPS://cloud.example.test/api/", "HTTPS://cloud.example.test/api"},
    };
    for (const auto& [url, stored] : accepted) {
        EXPECT_EQ(VelkApiClient(ApiClientConfig{url}).BaseUrl(), stored) << url.toStdString();
    }
    for (const QString url : {"http://192.168.1.10", "http://cloud.example.test", "ftp://localhost",
                              "file:///tmp/x", "https://", "", "localhost:80"}) {
        try {
            VelkApiClient client(ApiClientConfig{url});
            ADD_FAILURE() << "accepted " << url.toStdString();
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(),
                         "Velk API URL must use HTTPS (HTTP is allowed only for loopback "
                         "development)");
        }
    }
}

TEST(VelkApiClientState, PreferenceSurvivesSignOutAndLabelFollowsRoute) {
    VelkApiClient client(ApiClientConfig{"http://127.0.0.1:1"});
    EXPECT_FALSE(client.IsAuthenticated());
    EXPECT_EQ(client.SourceLabel(), "Velk Cloud");
    EXPECT_TRUE(client.CurrentUser().id.isEmpty());
    // Without a session the audit call returns false and throws nothing.
    EXPECT_FALSE(client.PostViewerAudit("SESSION_END"));
    client.SetSourcePreference(2, "  clinic-1 ");
    client.ClearSession();
    try {
        client.ListStudySeries("study");
        FAIL();
    } catch (const VelkApiError& e) {
        // The preference (LocalNode only) survived; the clinic was cleared.
        EXPECT_STREQ(e.what(), "The selected study cannot be resolved on the Local Node");
    }
}

}  // namespace
}  // namespace velk
