/*
 * Registers the velk-viewer scheme for various executable paths and reads back the two files that
 * result, the desktop entry and mimeapps.list. The registration is steered through XDG_DATA_HOME
 * and XDG_CONFIG_HOME, so the fixture sets both before a test body runs. These variables belong to
 * the whole process, so tests using them must not run side by side in it. One test asks GLib to
 * read the result, and the last three make a step fail and check what is left on disk.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/launch/UrlProtocolHandler.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Includes its line feed, so it can be joined between other lines of an expected file.
const char kHandlerLine[] = "x-scheme-handler/velk-viewer=velk-viewer.desktop\n";

// Points the user's data and config folders at a temporary home for one test.
class ProtocolRegistrationTest : public ::testing::Test {
protected:
    // Only the config folder is made here; data/applications is left for the registration to
    // create.
    void SetUp() override {
        UseFolders(dir_ / "data", dir_ / "config");
        fs::create_directories(dir_ / "config");
    }
    // Removes the variables instead of putting earlier values back, so code that runs later in
    // this process sees them unset.
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Overwrites earlier values, so a test can call it again after SetUp to swap one folder.
    void UseFolders(const fs::path& data, const fs::path& config) {
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    }
    fs::path DesktopEntryPath() const { return dir_ / "data/applications/velk-viewer.desktop"; }
    fs::path MimeAppsPath() const { return dir_ / "config/mimeapps.list"; }
    static QString Q(const fs::path& path) { return QString::fromStdString(path.string()); }

    // Asks GLib, a real desktop-entry reader, which entry handles the scheme and what it runs.
    QJsonObject AskGlib() const {
        // The child process inherits the XDG variables, so GLib searches the same temporary
        // folders. Reading the key undoes the string escapes and shell_parse_argv undoes the
        // quoting, which reverses both layers of the Exec value.
        const fs::path script = dir_ / "ask.py";
        test::WriteFileText(script,
                            "import json\n"
                            "from gi.repository import Gio, GLib\n"
                            "app = Gio.AppInfo.get_default_for_uri_scheme('velk-viewer')\n"
                            "keys = GLib.KeyFile()\n"
                            "keys.load_from_file(app.get_filename(), GLib.KeyFileFlags.NONE)\n"
                            "ok, argv = GLib.shell_parse_argv(keys.get_string('Desktop Entry', "
                            "'Exec'))\n"
                            "print(json.dumps({'id': app.get_id(), 'argv': argv}))\n");
        // The script's path goes to the shell unquoted, so the temporary folder's path must be
        // free of spaces.
        FILE* pipe = popen(("/usr/bin/python3 " + script.string()).c_str(), "r");
        if (!pipe) return {};
        std::string out;
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
        // If the script fails it prints no JSON, and the result is an empty object that the
        // caller's checks then reject.
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }

    test::TempDir dir_;
};

TEST_F(ProtocolRegistrationTest, WritesTheDesktopEntryAndTheDefaultHandler) {
    ASSERT_TRUE(RegisterUrlProtocolHandlerFor("/opt/velk/VELKWorkstation"));

    // Compares the full text, so key order counts too. The icon path is derived from the
    // executable's folder: /opt/velk/VELKWorkstation gives /opt/velk/resources/velk-icon.svg.
    EXPECT_EQ(test::ReadFileText(DesktopEntryPath()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Velk Diagnostic Viewer\n"
              "Exec=\"/opt/velk/VELKWorkstation\" %u\n"
              "Icon=/opt/velk/resources/velk-icon.svg\n"
              "MimeType=x-scheme-handler/velk-viewer;\n"
              "NoDisplay=true\n");
    EXPECT_EQ(test::ReadFileText(MimeAppsPath()),
              std::string("[Default Applications]\n") + kHandlerLine);
    // Written through a temporary file that was renamed: nothing else is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "data/applications"), {}), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "config"), {}), 1);
}

TEST_F(ProtocolRegistrationTest, KeepsTheUsersOtherChoicesAndReplacesAnOldLine) {
    // The old line sits between two others, so the expected text shows that it is replaced in
    // place and not moved to the end of its section.
    test::WriteFileText(MimeAppsPath(),
                        "[Added Associations]\n"
                        "text/plain=gedit.desktop;\n"
                        "\n"
                        "[Default Applications]\n"
                        "text/html=firefox.desktop\n"
                        "x-scheme-handler/velk-viewer=velk-viewer-old.desktop\n"
                        "image/png=eog.desktop\n"
                        "\n"
                        "[Removed Associations]\n"
                        "video/mp4=totem.desktop;\n");

    ASSERT_TRUE(RegisterUrlProtocolHandlerFor("/opt/velk/VELKWorkstation"));

    EXPECT_EQ(test::ReadFileText(MimeAppsPath()), std::string("[Added Associations]\n"
                                                              "text/plain=gedit.desktop;\n"
                                                              "\n"
                                                              "[Default Applications]\n"
                                                              "text/html=firefox.desktop\n") +
                                                      kHandlerLine +
                                                      "image/png=eog.desktop\n"
                                                      "\n"
                                                      "[Removed Associations]\n"
                                                      "video/mp4=totem.desktop;\n");
}

TEST_F(ProtocolRegistrationTest, APathWithSpacesAndQuotesReachesTheReaderWhole) {
    // The folder name has every character that needs a backslash inside a quoted Exec argument,
    // and spaces that would split an unquoted one.
    const fs::path exe = dir_ / R"(Velk "Viewer" $HOME `id` \ 1)" / "VELK Workstation";
    test::WriteFileText(exe, "#!/bin/sh\n");
    // GLib ignores a desktop entry whose program it cannot find as an executable, so the file must
    // exist and carry the execute permission.
    fs::permissions(exe, fs::perms::owner_all);

    ASSERT_TRUE(RegisterUrlProtocolHandlerFor(Q(exe)));

    const QJsonObject reply = AskGlib();
    EXPECT_EQ(reply.value("id").toString(), "velk-viewer.desktop");
    const QJsonArray argv = reply.value("argv").toArray();
    // Stops here on a wrong count, since the checks below index the array; the reply is printed to
    // show how the path was split.
    ASSERT_EQ(argv.size(), 2) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(argv.at(0).toString(), Q(exe));
    // The parser only splits words and does not expand field codes, so %u is still there as
    // written.
    EXPECT_EQ(argv.at(1).toString(), "%u");
}

// The desktop entry holds the path and must be rewritten whole. The handler line names only the
// entry, so a second registration must leave exactly one such line.
TEST_F(ProtocolRegistrationTest, AMovedExecutableIsRegisteredAgain) {
    ASSERT_TRUE(RegisterUrlProtocolHandlerFor("/opt/old/VELKWorkstation"));
    ASSERT_TRUE(RegisterUrlProtocolHandlerFor("/opt/new/VELKWorkstation"));

    const std::string entry = test::ReadFileText(DesktopEntryPath());
    EXPECT_NE(entry.find("Exec=\"/opt/new/VELKWorkstation\" %u\n"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("/opt/old"), std::string::npos) << entry;
    EXPECT_EQ(test::ReadFileText(MimeAppsPath()),
              std::string("[Default Applications]\n") + kHandlerLine);
}

TEST_F(ProtocolRegistrationTest, AnApplicationsFolderThatCannotBeWrittenGivesFalse) {
    // A file where the folder should be stops root as well as anyone else.
    test::WriteFileText(dir_ / "data/applications", "not a folder");

    EXPECT_FALSE(RegisterUrlProtocolHandlerFor("/opt/velk/VELKWorkstation"));
}

TEST_F(ProtocolRegistrationTest, AConfigFolderThatCannotBeWrittenGivesFalse) {
    // /proc/self exists, but the kernel lets no one create files in it, not even root.
    UseFolders(dir_ / "data", "/proc/self");

    EXPECT_FALSE(RegisterUrlProtocolHandlerFor("/opt/velk/VELKWorkstation"));
    // The entry is written before the list, so a false result does not mean that nothing changed
    // on disk.
    EXPECT_TRUE(fs::exists(DesktopEntryPath()));
}

TEST_F(ProtocolRegistrationTest, AnUnreadableListIsLeftAloneAndGivesFalse) {
    // A folder in the list's place cannot be read as a file, even by root. The failed read must
    // not pass for an empty list, or writing a new one would discard the user's other choices.
    fs::create_directories(MimeAppsPath());

    EXPECT_FALSE(RegisterUrlProtocolHandlerFor("/opt/velk/VELKWorkstation"));
    EXPECT_TRUE(fs::is_directory(MimeAppsPath()));
}

}  // namespace
}  // namespace velk
