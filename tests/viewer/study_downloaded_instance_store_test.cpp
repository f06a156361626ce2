/*
 * Tests the code that turns a downloaded DICOM instance into a file on disk. An instance id
 * becomes a file name, so the first tests pin which ids are refused and how the error quotes them.
 * The next ones cover the write itself: location, permissions and the error text when the system
 * refuses. The last ones follow a whole store call, which writes the file, appends its path to the
 * context and calls the progress callback, and then the separate report that thins out byte
 * counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "testsupport/LimitedWrites.h"
#include "testsupport/TempDir.h"
#include "viewer/study/DownloadedInstanceStore.h"
#include "viewer/study/StreamProgressReport.h"

namespace velk {
namespace {

const std::uint8_t kBytes[] = {'D', 'I', 'C', 'M'};

TEST(RequireSafeInstanceFileName, RefusesIdsThatAreNotOnePlainFileName) {
    // The NUL case passes its length of 8, since a plain C string would end at the NUL and test
    // the id "nul" instead. The last entry ends in two bytes above 127.
    const std::vector<std::string> unsafe = {
        "",
        ".",
        "..",
        "../escape",
        "a/b",
        "a\\b",
        "/etc/passwd",
        std::string("nul\0byte", 8),
        "line\nbreak",
        "tab\tid",
        "dots.in.id",
        std::string(129, 'a'),
        "caf\xC3\xA9",
    };
    for (const std::string& id : unsafe) {
        SCOPED_TRACE(id);
        EXPECT_THROW(RequireSafeInstanceFileName(id), std::runtime_error);
    }
    // 128 characters is the longest id accepted here; the refused list holds one of 129.
    for (const std::string& id : {std::string("a1b2c3d4-e5f6a7b8-c9d0e1f2-a3b4c5d6-e7f8a9b0"),
                                  std::string(128, 'z'), std::string("under_score")}) {
        EXPECT_NO_THROW(RequireSafeInstanceFileName(id)) << id;
    }
}

TEST(RequireSafeInstanceFileName, QuotesTheIdWithControlCharactersEscaped) {
    try {
        RequireSafeInstanceFileName("../x\n\x01");
        // Reached only when nothing was thrown; without it a missing exception would let the test
        // pass.
        FAIL();
    } catch (const std::runtime_error& error) {
        // Control bytes appear as a backslash, x and two upper-case hex digits, so the newline
        // becomes \x0A. The doubled backslashes here are single ones in the message.
        EXPECT_STREQ(error.what(),
                     "Orthanc returned an unsafe instance identifier: \"../x\\x0A\\x01\"");
    }
}

TEST(WriteTemporaryDicomFile, WritesAPrivateFileAndNeverOutsideTheStagingFolder) {
    test::TempDir dir;
    const auto staging = dir / "staging";
    std::filesystem::create_directory(staging);
    const auto path = WriteTemporaryDicomFile(staging, "inst-1", kBytes, sizeof kBytes);
    EXPECT_EQ(path, staging / "inst-1.dcm");
    EXPECT_EQ(test::ReadFileText(path), "DICM");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions, which must be read and write
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    EXPECT_THROW(WriteTemporaryDicomFile(staging, "../inst-2", kBytes, sizeof kBytes),
                 std::runtime_error);
    // Joined to the staging folder, "../inst-2" would land one level up, so that is where an
    // escaped file would show.
    EXPECT_FALSE(std::filesystem::exists(dir / "inst-2.dcm"));
    try {
        WriteTemporaryDicomFile(dir / "missing", "inst-3", kBytes, sizeof kBytes);
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot create temporary DICOM file: " +
                                                 (dir / "missing" / "inst-3.dcm").string() +
                                                 ": No such file or directory");
    }
}

TEST(WriteTemporaryDicomFile, AWriteThatFindsNoRoomSaysWhy) {
    const struct {
        test::WriteLimit limit;
        const char* cause;
    } cases[] = {{test::WriteLimit::FullFileSystem, "No space left on device"},
                 {test::WriteLimit::FileSizeLimit, "File too large"}};
    const std::string bytes = test::BytesPastTheLimits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        // A new folder for each limit keeps a file left by the first case from affecting the
        // second.
        test::TempDir dir;
        const test::LimitedWriteOutcome outcome =
            test::RunWithLimitedWrites(c.limit, dir.path(), [&](const std::filesystem::path& at) {
                WriteTemporaryDicomFile(at, "inst-1",
                                        reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                        bytes.size());
            });
        // When the limited write did not run, the text explains that instead of holding the write
        // error; it is reported and the loop goes on to the other limit.
        if (!outcome.ran) {
            ADD_FAILURE() << outcome.text;
            continue;
        }
        EXPECT_EQ(outcome.text, "Cannot write temporary DICOM file: " +
                                    (dir / "inst-1.dcm").string() + ": " + c.cause);
    }
}

TEST(StoreDownloadedInstance, ListsEachFileAndReportsProgress) {
    test::TempDir dir;
    std::vector<std::tuple<QString, int, int>> reported;
    // The callback holds a reference to the list above, so that list must outlive the context.
    InstanceSinkContext context{
        dir.path(),
        {},
        [&](const QString& text, int done, int total) { reported.emplace_back(text, done, total); },
        {}};
    StoreDownloadedInstance(context, "a", kBytes, sizeof kBytes, 1, 2);
    StoreDownloadedInstance(context, "b", kBytes, sizeof kBytes, 2, 2);
    EXPECT_EQ(context.files,
              (std::vector<std::string>{(dir / "a.dcm").string(), (dir / "b.dcm").string()}));
    // Stops the test here on a wrong count, because the next line reads the second element.
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], std::make_tuple(QString("Downloading DICOM instances"), 2, 2));
    // Without a callback the files are still written.
    context.progress = {};
    StoreDownloadedInstance(context, "c", kBytes, sizeof kBytes, 3, 3);
    EXPECT_EQ(context.files.size(), 3u);
}

TEST(StreamProgressReport, ReportsOncePerWholeMebibyte) {
    std::vector<std::tuple<QString, int, int>> reported;
    StreamProgressReport report([&](const QString& text, int done, int total) {
        reported.emplace_back(text, done, total);
    });
    const std::int64_t mib = 1048576;
    // Five calls give three reports. The negative count gives none; 100 bytes of 5 MiB + 1 gives 0
    // of 6, the total being rounded up; 200 bytes is still 0 MiB and stays quiet; 1 MiB gives 1 of
    // 6. With a total of 0 the size moves into the text and both numbers are -1.
    report(-1, 10 * mib);
    report(100, 5 * mib + 1);
    report(200, 5 * mib + 1);
    report(mib, 5 * mib + 1);
    report(2 * mib + 5, 0);
    const std::vector<std::tuple<QString, int, int>> expected = {
        {"Receiving CBCT series", 0, 6},
        {"Receiving CBCT series", 1, 6},
        {QString::fromUtf8("Receiving CBCT series \u2014 2 MB"), -1, -1},
    };
    EXPECT_EQ(reported, expected);
    StreamProgressReport silent({});
    silent(mib, mib);  // no callback: nothing to do, no crash
}

}  // namespace
}  // namespace velk
