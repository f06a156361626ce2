// Cache files that are named pipes: the load refuses them at once instead of waiting for a
// writer that never comes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>

#include "VolumeCacheFixture.h"
#include "storage/ChunkDecompressor.h"
#include "storage/IntegrityChecker.h"
#include "storage/VELKError.h"
#include "storage/VolumeCacheReader.h"
#include "testsupport/TempDir.h"
#include "tools/phantom/VolumeCacheWriter.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

const ReaderOptions kWorkstation{2147483648ull, Sha256Policy::VerifyWhenPresent};

void ReplaceWithPipe(const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

// Runs work on a thread of its own. Should it block on the pipe, a writer is let in and leaves
// at once, so the test fails rather than hangs.
template <typename T>
T WithoutWaitingOn(const fs::path& pipe, std::function<T()> work) {
    std::future<T> done = std::async(std::launch::async, std::move(work));
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        ADD_FAILURE() << "blocked on " << pipe;
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    return done.get();
}

struct PipeCase {
    std::string name;
    std::string file;  // replaced by a pipe
    std::uint32_t code;
    std::string message;  // followed by the pipe's path
    std::int32_t chunkIndex;
};

TEST(VolumeCacheNamedPipeTest, ManifestOrChunkThatIsAPipeFailsTheLoadAtOnce) {
    const std::vector<PipeCase> cases = {
        {"manifest", "manifest.json", 12, "Cannot open manifest: ", -1},
        {"chunk", "chunk-1.bin.gz", 8, "Chunk file is missing or is not a regular file: ", 1},
    };
    for (const PipeCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        phantom::WriteVolumeCache(dir.path(), phantom::VolumeCacheSpec{});
        const fs::path pipe = dir / c.file;
        ReplaceWithPipe(pipe);
        const CacheLoadResult result = WithoutWaitingOn<CacheLoadResult>(pipe, [&] {
            return VolumeCacheReader(test::ManifestSchemaPath(), kWorkstation).Load(dir.path(), "");
        });
        ASSERT_EQ(result.index(), 1u);
        const LoadError& error = std::get<LoadError>(result);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message + pipe.string());
        EXPECT_EQ(error.chunkIndex, c.chunkIndex);
    }
}

// A chunk that becomes a pipe after the integrity check has looked at it.
TEST(VolumeCacheNamedPipeTest, ChunkReplacedByAPipeAfterTheCheckIsNotOpened) {
    test::TempDir dir;
    const fs::path pipe = dir / "chunk-0.bin.gz";
    ReplaceWithPipe(pipe);
    const std::string refusal = WithoutWaitingOn<std::string>(pipe, [&] {
        try {
            ChunkDecompressor::Decompress(pipe, 80, 0, 10);
        } catch (const VELKError& e) {
            return std::to_string(e.code) + " " + e.what();
        }
        return std::string("no error");
    });
    EXPECT_EQ(refusal, "8 Cannot open chunk file: " + pipe.string());

    const std::string digest = WithoutWaitingOn<std::string>(pipe, [&] {
        try {
            return IntegrityChecker::ComputeChunkSha256(pipe);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
    });
    EXPECT_EQ(digest, "Cannot open chunk for SHA-256: " + pipe.string());
}

}  // namespace
}  // namespace velk
