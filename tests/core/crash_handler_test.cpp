/*
 * Tests the crash handler by letting child processes install it and die, then reading what they
 * left on disk. RunInChild forks, so a handler set up by a test body lives and ends with the
 * child, and the parent judges the result from the wait status and the files in a temporary
 * folder. Bodies report trouble through exit codes, since a failed expectation in a child would
 * not reach the parent. Further tests cover pruning of old dumps at install time, the limit on
 * path length, and the building of dump file names.
 */
#include "core/CrashHandler.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <regex>
#include <set>

#include "core/CrashDumpName.h"
#include "testsupport/TempDir.h"

namespace velk {
// Calling a virtual from the base constructor reaches the pure slot. Outside the anonymous
// namespace and behind a volatile hop, so the compiler cannot resolve the call to Derived.
struct PureCallBase;
void CallRun(PureCallBase* base);
struct PureCallBase {
    PureCallBase() { CallRun(this); }
    virtual ~PureCallBase() = default;
    virtual void Run() = 0;
};
struct PureCallDerived : PureCallBase {
    void Run() override {}
};
void CallRun(PureCallBase* base) {
    // The volatile pointer has to be read back at run time, so the compiler cannot assume which
    // object it points to and must go through the virtual table.
    PureCallBase* volatile hidden = base;
    hidden->Run();
}

namespace {

namespace fs = std::filesystem;

// Runs the body in a forked child, which never returns into the test runner; gives the wait
// status and the child's process id.
std::pair<int, pid_t> RunInChild(const std::function<void()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);  // the re-raised signal must not leave a core file
        // A body that returns normally ends in exit status 0. Leaving through _exit skips exit
        // handlers and stdio flushing, so output buffered by the parent before the fork is not
        // written twice.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {status, pid};
}

CrashHandlerConfig StartupConfig(const fs::path& dir) {
    return {dir, "VELKWorkstation", "1.0.0", CrashDumpKind::Standard, 3};
}

void InstallOrExit(const CrashHandlerConfig& config) {
    // Status 10 sets a failed install apart from the 3 that a handled terminate gives.
    if (!CrashHandler::Install(config)) ::_exit(10);
}

// Lists directories as well as files, by bare name. A missing folder makes the iterator throw,
// which fails the test.
std::set<std::string> NamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

void SegfaultAt16() {
    // Page zero is not mapped, so the write faults with code 1, address not mapped, and the dump
    // must show address 0x10. The volatile value keeps the compiler from seeing a constant bad
    // pointer.
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
}

struct CrashCase {
    const char* what;
    CrashDumpKind kind;
    std::function<void()> crash;
    int exitCode;  // -1: killed by the signal below
    int signal;
    // Text the dump must begin with. It stops before values that differ from run to run, such as
    // the thread.
    std::string header;
    bool maps;
    bool status;
};

TEST(CrashHandlerDeath, EachFaultLeavesOneDumpAndEndsAsDocumented) {
    // A terminate ends in exit status 3 with signal 0 in the dump, while a real signal is dumped
    // and then still kills the process. Minimal leaves out the memory map, Full adds the process
    // status, and the unknown kind 7 gives the same sections as Standard.
    const CrashCase cases[] = {
        {"terminate", CrashDumpKind::Standard, [] { std::terminate(); }, 3, 0,
         "Velk crash dump\nreason: terminate\nsignal: 0\ncode: 0\naddress: 0x0\nthread: ", true,
         false},
        {"pure virtual call", CrashDumpKind::Standard, [] { PureCallDerived probe; }, 3, 0,
         "Velk crash dump\nreason: terminate\nsignal: 0\n", true, false},
        {"segfault", CrashDumpKind::Standard, SegfaultAt16, -1, SIGSEGV,
         "Velk crash dump\nreason: signal\nsignal: 11\ncode: 1\naddress: 0x10\nthread: ", true,
         false},
        {"abort, minimal", CrashDumpKind::Minimal, [] { std::abort(); }, -1, SIGABRT,
         "Velk crash dump\nreason: signal\nsignal: 6\n", false, false},
        {"terminate, full", CrashDumpKind::Full, [] { std::terminate(); }, 3, 0,
         "Velk crash dump\nreason: terminate\n", true, true},
        {"terminate, unknown kind", static_cast<CrashDumpKind>(7), [] { std::terminate(); }, 3, 0,
         "Velk crash dump\nreason: terminate\n", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // Neither "config" nor "crashes" exists yet, so Install has to create both levels.
        const fs::path dumps = dir / "config" / "crashes";
        auto config = StartupConfig(dumps);
        config.dumpKind = c.kind;
        const auto [status, pid] = RunInChild([&] {
            InstallOrExit(config);
            c.crash();
        });
        if (c.exitCode >= 0) {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.signal);
        }

        const auto names = NamesIn(dumps);
        // Exactly one file shows that a single fault is not dumped twice, for instance once for
        // the terminate and again for a following signal.
        ASSERT_EQ(names.size(), 1u);
        const std::string name = *names.begin();
        EXPECT_TRUE(std::regex_match(name, std::regex("VELKWorkstation-1\\.0\\.0-[0-9]{13}-" +
                                                      std::to_string(pid) + "\\.dmp")))
            << name;
        const std::string text = test::ReadFileText(dumps / name);
        EXPECT_EQ(text.rfind(c.header, 0), 0u) << text.substr(0, 200);
        EXPECT_TRUE(std::regex_search(text, std::regex("\ntime: [0-9]{13}\n\nframes:\n.+\n")));
        // Comparing the two booleans also fails a dump that has the section when its kind should
        // leave it out.
        EXPECT_EQ(text.find("\nmaps:\n") != std::string::npos, c.maps);
        if (c.maps) {
            EXPECT_NE(text.find("[stack]"), std::string::npos);
        }
        EXPECT_EQ(text.find("\nstatus:\nName:") != std::string::npos, c.status);

        struct stat st {};
        ASSERT_EQ(::stat((dumps / name).c_str(), &st), 0);
        // The mask strips the file type bits, leaving the permissions: the owner alone may read
        // and write the dump, and below, enter the folder.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(dumps.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

struct PruneCase {
    const char* what;
    std::string appName;
    // Zero and negative values both remove every matching dump.
    std::int32_t keep;
    std::vector<std::string> files;
    std::set<std::string> remaining;
};

TEST(CrashHandlerPruning, KeepsTheNewestMatchingDumps) {
    // Twelve zeros plus the digit added below make a 13-digit time, so d + "3-9.dmp" has time 3
    // and process id 9. The files are created out of order, so the result cannot come from
    // creation order.
    const std::string d = "VELKWorkstation-1.0.0-000000000000";
    const std::vector<std::string> five = {d + "3-9.dmp", d + "1-9.dmp", d + "5-9.dmp",
                                           d + "2-9.dmp", d + "4-9.dmp"};
    // Near misses: no hyphen after the name, another prefix, an upper-case extension, another
    // extension, and an extension alone. Even keep 0 must leave them in place.
    const std::vector<std::string> strangers = {"VELKWorkstation.dmp", "other-1.dmp",
                                                "VELKWorkstation-1.0.0-1.DMP",
                                                "VELKWorkstation-1.0.0-1.txt", ".dmp"};
    std::vector<std::string> fiveAndStrangers = five;
    fiveAndStrangers.insert(fiveAndStrangers.end(), strangers.begin(), strangers.end());
    const std::set<std::string> strangersLeft(strangers.begin(), strangers.end());

    // Names are ordered as text, so the version counts before the time: 1.0.0 with time
    // 9999999999999 goes before 1.0.1 with time 1. Dumps of other versions count towards the limit
    // too, although the config says 1.0.0.
    const PruneCase cases[] = {
        {"keep 3 of 5", "VELKWorkstation", 3, five, {d + "3-9.dmp", d + "4-9.dmp", d + "5-9.dmp"}},
        {"keep 0", "VELKWorkstation", 0, fiveAndStrangers, strangersLeft},
        {"negative keep", "VELKWorkstation", -4, fiveAndStrangers, strangersLeft},
        {"keep more than there are", "VELKWorkstation", 9, five, {five.begin(), five.end()}},
        {"older version goes first",
         "VELKWorkstation",
         2,
         {"VELKWorkstation-1.0.0-9999999999999-1.dmp", "VELKWorkstation-1.0.1-0000000000001-1.dmp",
          "VELKWorkstation-1.0.1-0000000000002-1.dmp"},
         {"VELKWorkstation-1.0.1-0000000000001-1.dmp",
          "VELKWorkstation-1.0.1-0000000000002-1.dmp"}},
        // Dumps carry the sanitised name; the raw form is somebody else's file.
        {"sanitised name",
         "Dump Test_2",
         1,
         {"Dump-Test-2-1.0.0-0000000000001-1.dmp", "Dump-Test-2-1.0.0-0000000000002-1.dmp",
          "Dump Test_2-1.0.0-0000000000003-1.dmp"},
         {"Dump-Test-2-1.0.0-0000000000002-1.dmp", "Dump Test_2-1.0.0-0000000000003-1.dmp"}},
        {"fallback name",
         "***",
         0,
         {"velk-1.0.0-0000000000001-1.dmp", "velkx-1.dmp"},
         {"velkx-1.dmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const auto& name : c.files) test::WriteFileText(dir / name, "dump");
        fs::create_directory(dir / "x.dmp");
        // This directory fits the dump pattern and would sort as the oldest, so it would be the
        // first to go if directories were counted.
        fs::create_directory(dir / (d + "0-9.dmp"));
        auto config = StartupConfig(dir.path());
        config.appName = c.appName;
        config.keepCount = c.keep;
        const auto [status, pid] = RunInChild([&] { InstallOrExit(config); });
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        auto expected = c.remaining;
        expected.insert({"x.dmp", d + "0-9.dmp"});  // directories are never deleted
        EXPECT_EQ(NamesIn(dir.path()), expected);
    }
}

TEST(CrashHandlerInstall, PrefixPathMustStayBelow992Characters) {
    test::TempDir dir;
    const std::string tail = "/VELKWorkstation-1.0.0-";
    const auto folderOfPrefixLength = [&](std::size_t length) {
        fs::path folder = dir.path();
        // Length still to fill after the temporary path and the 23 characters of the tail. The
        // temporary path must be short enough for this, since an unsigned result below zero would
        // wrap.
        std::size_t remaining = length - tail.size() - folder.string().size();
        while (remaining > 0) {
            // Each round adds a slash and a part of up to 200 characters, below the usual 255-byte
            // limit for one name. With 450 to fill, the parts are 200, 200 and 47, plus three
            // slashes.
            const std::size_t part = std::min<std::size_t>(remaining - 1, 200);
            folder /= std::string(part, 'a');
            remaining -= part + 1;
        }
        return folder;
    };
    const fs::path tooLong = folderOfPrefixLength(992);
    ASSERT_EQ((tooLong / "VELKWorkstation-1.0.0-").string().size(), 992u);
    EXPECT_FALSE(CrashHandler::Install(StartupConfig(tooLong)));
    // Holds in the test process because successful installs happen only in children.
    EXPECT_TRUE(CrashHandler::DumpDirectory().empty());

    const fs::path longest = folderOfPrefixLength(991);
    ASSERT_EQ((longest / "VELKWorkstation-1.0.0-").string().size(), 991u);
    const auto [status, pid] = RunInChild([&] {
        InstallOrExit(StartupConfig(longest));
        if (CrashHandler::DumpDirectory() != longest) ::_exit(11);
        std::terminate();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    // Being accepted is not enough: at the longest prefix the handler must still manage to write
    // its dump.
    EXPECT_EQ(NamesIn(longest).size(), 1u);
}

TEST(CrashHandlerInstall, UncreatableFolderInstallsNothing) {
    test::TempDir dir;
    test::WriteFileText(dir / "file", "");
    // A regular file stands where a parent folder would be needed, so the path cannot be created.
    EXPECT_FALSE(CrashHandler::Install(StartupConfig(dir / "file" / "crashes")));
    EXPECT_TRUE(CrashHandler::DumpDirectory().empty());
    // With nothing installed a fault ends the process as it would anyway.
    const auto [status, pid] = RunInChild([&] {
        // Here 10 means the install succeeded against expectation, the reverse of InstallOrExit.
        if (CrashHandler::Install(StartupConfig(dir / "file" / "crashes"))) ::_exit(10);
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
}

TEST(DumpNames, SanitisingFollowsTheTable) {
    // Spaces and underscores become hyphens, letters, digits and dots stay, and the other
    // characters here drop out, including both bytes of the UTF-8 letter. The fallback applies
    // only when nothing is left, so two spaces give "--" and not "velk".
    const std::pair<std::string, std::string> cases[] = {
        {"VELKWorkstation", "VELKWorkstation"},
        {"Dump Test_2", "Dump-Test-2"},
        {"  ", "--"},
        {"***", "velk"},
        {"", "velk"},
        {"a/b\\c:d\xc3\xa9.e", "abcd.e"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(SanitizeDumpNamePart(in, "velk"), out) << in;
    EXPECT_EQ(SanitizeDumpNamePart("1.0.0 (beta)", "unknown"), "1.0.0-beta");
    EXPECT_EQ(SanitizeDumpNamePart("()", "unknown"), "unknown");
}

TEST(DumpNames, TimeHasAtLeastThirteenDigitsAndTheNameMustFit) {
    char name[64];
    ASSERT_TRUE(FormatDumpFileName(name, sizeof name, "/d/VELKWorkstation-1.0.0-", 5, 4242));
    EXPECT_STREQ(name, "/d/VELKWorkstation-1.0.0-0000000000005-4242.dmp");
    ASSERT_TRUE(FormatDumpFileName(name, sizeof name, "p-", 12345678901234, 1));
    EXPECT_STREQ(name, "p-12345678901234-1.dmp");

    const std::string_view exact = "p-0000000000005-7.dmp";  // 21 characters and the NUL
    EXPECT_TRUE(FormatDumpFileName(name, exact.size() + 1, "p-", 5, 7));
    EXPECT_EQ(name, exact);
    // With 21 bytes the text fits but its terminating NUL does not, so the call must refuse and
    // not cut the name short.
    EXPECT_FALSE(FormatDumpFileName(name, exact.size(), "p-", 5, 7));
}

}  // namespace
}  // namespace velk
