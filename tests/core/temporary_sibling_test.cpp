/*
 * Checks what an atomic private write does with temporary files lying beside its target under
 * names such as f.json.tmp-AbC123. The first test fills a folder with stale files and near misses,
 * writes the target once and compares the whole listing. The second keeps a temporary file in a
 * forked child, so the same write is seen while that file's owner lives and again after it is
 * killed.
 */
#include "core/TemporarySibling.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "core/ExclusiveLockFile.h"
#include "core/PrivateFiles.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

TEST(TemporarySiblingTest, TheNextWriteRemovesStaleTemporariesOfItsTargetOnly) {
    test::TempDir dir;
    const fs::path target = dir / "f.json";
    const std::set<std::string> others = {
        "f.json.tmp-abc",      // not what mkstemp makes
        "f.json.tmp-abcdefg",  // one character too many
        "f.json.tmp-ab.def",   // not alphanumeric
        "g.json.tmp-abcdef",   // another target's
        "f.json.tmp-dir123",   // a folder
        "f.json.tmp-link12",   // a link
        "f.json.tmp-Live01",   // held by a live writer
    };
    for (const char* stale : {"f.json.tmp-AbC123", "f.json.tmp-zz9ZZ9"}) {
        test::WriteFileText(dir / stale, std::string(1024, 's'));
    }
    for (const std::string& name : others) test::WriteFileText(dir / name, "kept");
    // The loop above made every name a plain file, so this one has to go before a folder can take
    // its name; the link below needs the same.
    fs::remove(dir / "f.json.tmp-dir123");
    fs::create_directory(dir / "f.json.tmp-dir123");
    fs::remove(dir / "f.json.tmp-link12");
    fs::create_symlink(dir / "g.json.tmp-abcdef", dir / "f.json.tmp-link12");
    // Held to the end of the test, so the write below runs while the lock is in force.
    const ExclusiveLockFile liveWriter(dir / "f.json.tmp-Live01",
                                       ExclusiveLockFile::Open::ExistingOnly);
    ASSERT_TRUE(liveWriter.held());

    std::error_code ec;
    ASSERT_TRUE(WritePrivateFileAtomically(target, "[]", ec)) << ec.message();
    // The two stale names are left out, so the comparison fails if one of them stays as well as if
    // one of the others goes.
    std::set<std::string> expected = others;
    expected.insert("f.json");
    EXPECT_EQ(Names(dir.path()), expected);
    EXPECT_EQ(test::ReadFileText(target), "[]");
    EXPECT_EQ(test::ReadFileText(dir / "g.json.tmp-abcdef"), "kept");
}

// A writer in another process that has made its temporary file and not yet renamed it.
TEST(TemporarySiblingTest, ALiveWritersFileIsKeptAndADeadOnesIsRemoved) {
    test::TempDir dir;
    const fs::path target = dir / "store.json";
    // The child answers through this pipe once it has tried to create its file, so the parent's
    // first write cannot run too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::error_code ec;
        auto temporary = TemporarySibling::Create(target, ec);
        const char answer = temporary ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        // The child stays here until SIGKILL, which runs no destructors: its file is left behind
        // as a crash would leave it.
        for (;;) ::pause();
    }
    ASSERT_GT(pid, 0);
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(answer, 'y');

    std::error_code ec;
    ASSERT_TRUE(WritePrivateFileAtomically(target, "1", ec)) << ec.message();
    const std::set<std::string> whileAlive = Names(dir.path());
    EXPECT_EQ(whileAlive.size(), 2u);  // the target and the live writer's file
    for (const std::string& name : whileAlive) {
        if (name == "store.json") continue;
        struct stat info {};
        ASSERT_EQ(::stat((dir / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name;
    }

    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The child has been reaped by now, so the kernel has closed its files before this write looks
    // at them.
    ASSERT_TRUE(WritePrivateFileAtomically(target, "2", ec)) << ec.message();
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"store.json"});
    EXPECT_EQ(test::ReadFileText(target), "2");
}

}  // namespace
}  // namespace velk
