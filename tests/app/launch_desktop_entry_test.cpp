/*
 * Checks the text rules for desktop integration on strings in memory, with tables of input and
 * exact expected output. One table sends a path through quoting and then string escaping, the two
 * layers an Exec value needs. The other gives a whole mimeapps.list before and after a default
 * handler is set.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "app/launch/DesktopEntryText.h"
#include "app/launch/MimeAppsList.h"

namespace velk {
namespace {

// The expected values are raw strings, so each backslash in them is one in the file.
struct ExecCase {
    const char* path;
    const char* execValue;  // as it stands in the file after "Exec="
};

class DesktopExecQuotingTest : public ::testing::TestWithParam<ExecCase> {};

// The layers must run in this order. Quoting puts a backslash before a double quote, backtick,
// dollar sign or backslash, and escaping then doubles every backslash. So a\b becomes a\\b and
// then a\\\\b, while $HOME becomes \$HOME and then \\$HOME.
TEST_P(DesktopExecQuotingTest, QuotesThePathByTheDesktopEntryRules) {
    // The field code is added after quoting; inside the argument its percent sign would be
    // doubled, as in the 100% case, and no URL would be filled in.
    const QString exec = QuoteDesktopExecArgument(QString::fromUtf8(GetParam().path)) + " %u";
    EXPECT_EQ(EscapeDesktopEntryString(exec).toStdString(), GetParam().execValue);
}

// A plain path is quoted too, and a single quote needs no escape within double quotes.
INSTANTIATE_TEST_SUITE_P(Paths, DesktopExecQuotingTest,
                         ::testing::Values(ExecCase{"/opt/velk/VELKWorkstation",
                                                    R"("/opt/velk/VELKWorkstation" %u)"},
                                           ExecCase{"/opt/Velk Viewer/VELK Workstation",
                                                    R"("/opt/Velk Viewer/VELK Workstation" %u)"},
                                           ExecCase{R"(/opt/a"b"/v)", R"("/opt/a\\"b\\"/v" %u)"},
                                           ExecCase{"/opt/$HOME/v", R"("/opt/\\$HOME/v" %u)"},
                                           ExecCase{"/opt/a`id`/v", R"("/opt/a\\`id\\`/v" %u)"},
                                           ExecCase{R"(/opt/a\b/v)", R"("/opt/a\\\\b/v" %u)"},
                                           ExecCase{"/opt/100%/v", R"("/opt/100%%/v" %u)"},
                                           ExecCase{"/opt/a'b/v", R"("/opt/a'b/v" %u)"}));

// Only the leading space becomes \s; the one at the end stays as it is. Tab, line feed and
// carriage return turn into two-character escapes, and the backslash is doubled.
TEST(DesktopEntryStringTest, EscapesControlCharactersAndALeadingSpace) {
    EXPECT_EQ(EscapeDesktopEntryString(" a\tb\nc\rd\\e ").toStdString(), R"(\sa\tb\nc\rd\\e )");
}

// Both texts are complete files. The name is for people only: it holds spaces and commas, which
// test names may not, so the suite names its cases by index, as in "case0".
struct MimeAppsCase {
    const char* name;
    const char* before;
    const char* after;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name when it prints the
// parameter.
void PrintTo(const MimeAppsCase& c, std::ostream* os) {
    *os << c.name;
}

class MimeAppsListTest : public ::testing::TestWithParam<MimeAppsCase> {};

TEST_P(MimeAppsListTest, SetsTheSchemeHandlerAndKeepsEveryOtherLine) {
    const QByteArray after = SetDefaultApplication(
        GetParam().before, "x-scheme-handler/velk-viewer", "velk-viewer.desktop");
    // Compares the whole file, so a lost blank line or a changed line end fails as well.
    EXPECT_EQ(after.toStdString(), GetParam().after);
}

// The key counts only inside [Default Applications], and spaces round its equals sign do not hide
// it. The first match is rewritten where it stands and later ones go. With no match the line joins
// the end of the section, ahead of its blank lines, and a missing section is appended after one
// blank line. A last line without a line feed is given one first, or the new entry would run into
// it. The added line ends in a bare line feed even where the others end in CRLF.
INSTANTIATE_TEST_SUITE_P(
    Lists, MimeAppsListTest,
    ::testing::Values(
        MimeAppsCase{"empty", "",
                     "[Default Applications]\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"},
        MimeAppsCase{"other sections only",
                     "# user choices\n[Added Associations]\ntext/plain=gedit.desktop;\n",
                     "# user choices\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                     "[Default Applications]\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"},
        MimeAppsCase{"added at the end of the section, before its blank lines",
                     "[Default Applications]\ntext/html=firefox.desktop\n\n"
                     "[Removed Associations]\nimage/png=eog.desktop;\n",
                     "[Default Applications]\ntext/html=firefox.desktop\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n\n"
                     "[Removed Associations]\nimage/png=eog.desktop;\n"},
        MimeAppsCase{"old line replaced in place, duplicates dropped",
                     "[Default Applications]\n"
                     "x-scheme-handler/velk-viewer = old-viewer.desktop;\n"
                     "text/html=firefox.desktop\n"
                     "x-scheme-handler/velk-viewer=other.desktop\n",
                     "[Default Applications]\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"
                     "text/html=firefox.desktop\n"},
        MimeAppsCase{"same key in another section untouched",
                     "[Added Associations]\nx-scheme-handler/velk-viewer=old.desktop;\n"
                     "[Default Applications]\n",
                     "[Added Associations]\nx-scheme-handler/velk-viewer=old.desktop;\n"
                     "[Default Applications]\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"},
        MimeAppsCase{"no final line feed", "[Default Applications]\ntext/html=firefox.desktop",
                     "[Default Applications]\ntext/html=firefox.desktop\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"},
        MimeAppsCase{"carriage returns kept",
                     "[Default Applications]\r\ntext/html=firefox.desktop\r\n",
                     "[Default Applications]\r\ntext/html=firefox.desktop\r\n"
                     "x-scheme-handler/velk-viewer=velk-viewer.desktop\n"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace velk
