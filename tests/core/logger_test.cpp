/*
 * Tests the logger from the text of one line up to the file it lands in. FormatLine turns level,
 * component, message, fields and a timestamp into one JSON line and takes the correlation id from
 * the calling thread, where ScopedCorrelationId sets it. A Logger drops lines below its minimum
 * level and hands the rest to its sinks; a memory sink shows which lines arrive and in what order,
 * and a file sink shows appending and permissions.
 */
#include "core/Logger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <thread>

#include "core/FileSink.h"
#include "core/LogFormat.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

constexpr std::string_view kTs = "2026-03-01T09:15:02.047Z";

TEST(LogLine, IsByteExactWithAndWithoutMeta) {
    EXPECT_EQ(Logger::FormatLine(LogLevel::Info, "App", "Velk Desktop Workstation starting", {},
                                 kTs),
              "{\"ts\":\"2026-03-01T09:15:02.047Z\",\"level\":\"info\",\"component\":\"App\","
              "\"correlationId\":\"\",\"message\":\"Velk Desktop Workstation starting\"}\n");

    LogFields fields;
    // AddLogField returns the field set, which lets the calls nest. Numbers are stored as text,
    // and keys come out in byte order, so "Alpha" stands before "alpha" and "zeta" last.
    AddLogField(AddLogField(AddLogField(fields, "zeta", "z"), "Alpha", -42), "alpha",
                std::int64_t{9876543210});
    // The first value for a key wins, so "zeta" stays "z" in the line below.
    AddLogField(fields, "zeta", "second value is discarded");
    ScopedCorrelationId id("sess-00000001-load-00000000");
    EXPECT_EQ(Logger::FormatLine(LogLevel::Warn, "Storage", "m", fields, kTs),
              "{\"ts\":\"2026-03-01T09:15:02.047Z\",\"level\":\"warn\",\"component\":\"Storage\","
              "\"correlationId\":\"sess-00000001-load-00000000\",\"message\":\"m\",\"meta\":{"
              "\"Alpha\":\"-42\",\"alpha\":\"9876543210\",\"zeta\":\"z\"}}\n");
}

TEST(LogLine, LevelNamesAndOutOfRangeLevel) {
    const std::pair<LogLevel, std::string> cases[] = {
        {LogLevel::Debug, "debug"}, {LogLevel::Info, "info"},   {LogLevel::Warn, "warn"},
        {LogLevel::Error, "error"}, {LogLevel::Fatal, "fatal"}, {static_cast<LogLevel>(77), "info"},
    };
    for (const auto& [level, name] : cases) {
        EXPECT_NE(Logger::FormatLine(level, "", "", {}, kTs).find("\"level\":\"" + name + "\""),
                  std::string::npos);
    }
}

TEST(LogEscape, FollowsTheTable) {
    const std::pair<std::string, std::string> cases[] = {
        {"a\tb\nc\"d", "a\\tb\\nc\\\"d"},
        {"\r\\", "\\r\\\\"},
        {std::string("\x01", 1), "\\u0001"},
        {"\x08\x0c\x1f", "\\u0008\\u000c\\u001f"},
        {std::string("\0", 1), "\\u0000"},
        {"caf\xc3\xa9\x7f/", "caf\xc3\xa9\x7f/"},
        {"\xff\xfe", "\xff\xfe"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeJsonString(in), out) << in;
}

TEST(LogTimestamp, MillisecondsArePaddedAndUtc) {
    using namespace std::chrono;
    const system_clock::time_point base{seconds{1772356502}};  // 2026-03-01T09:15:02Z
    EXPECT_EQ(FormatUtcTimestamp(base + milliseconds{123}), "2026-03-01T09:15:02.123Z");
    EXPECT_EQ(FormatUtcTimestamp(base + milliseconds{7}), "2026-03-01T09:15:02.007Z");
    EXPECT_EQ(FormatUtcTimestamp(system_clock::time_point{}), "1970-01-01T00:00:00.000Z");
}

TEST(CorrelationIds, NestPerThreadAndLoadIdsCount) {
    EXPECT_EQ(CurrentCorrelationId(), "");
    {
        ScopedCorrelationId a("A");
        {
            ScopedCorrelationId b("B");
            EXPECT_EQ(CurrentCorrelationId(), "B");
            // The id belongs to the thread, so a new one starts with none, even while "B" is in
            // force here.
            std::thread([] { EXPECT_EQ(CurrentCorrelationId(), ""); }).join();
        }
        EXPECT_EQ(CurrentCorrelationId(), "A");
    }
    EXPECT_EQ(CurrentCorrelationId(), "");

    const std::regex shape("sess-[0-9a-f]{8}-load-([0-9a-f]{8})");
    const std::string first = NewLoadCorrelationId();
    const std::string second = NewLoadCorrelationId();
    std::smatch m1, m2;
    ASSERT_TRUE(std::regex_match(first, m1, shape)) << first;
    ASSERT_TRUE(std::regex_match(second, m2, shape)) << second;
    // Compares the two counters with each other and not with fixed values, since other code in the
    // process may already have drawn ids.
    EXPECT_EQ(std::stoul(m2[1].str(), nullptr, 16), std::stoul(m1[1].str(), nullptr, 16) + 1);
    EXPECT_EQ(FormatHex8(0x41a3f2), "0041a3f2");
}

using MemorySink = test::MemoryLogSink;

// The logger is process-wide; each test here adds its own sink and looks only at that.
TEST(LoggerSinks, FilterByLevelAndReachEverySinkInOrder) {
    Logger logger;
    // Lines logged before a sink exists are not kept for later, so the sink below ends up with two
    // lines and not three.
    logger.Info("x", "dropped: no sink yet");
    auto sink = std::make_shared<MemorySink>();
    logger.AddSink(sink);
    logger.Info("c", "one");
    logger.SetMinLevel(LogLevel::Error);
    logger.Warn("c", "filtered");
    logger.Error("c", "two");
    logger.Flush();
    ASSERT_EQ(sink->lines.size(), 2u);
    EXPECT_NE(sink->lines[0].find("\"message\":\"one\""), std::string::npos);
    EXPECT_NE(sink->lines[1].find("\"message\":\"two\""), std::string::npos);
    // The count of one also shows that logging a line does not flush by itself, not even at error
    // level.
    EXPECT_EQ(sink->flushes, 1);
}

TEST(LoggerSinks, ManyThreadsNeverInterleaveLines) {
    Logger logger;
    auto sink = std::make_shared<MemorySink>();
    logger.AddSink(sink);
    constexpr int kThreads = 8, kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&logger, t] {
            // Set inside the thread because ids are per thread; it also carries the thread number
            // into each line for the check below.
            ScopedCorrelationId id("thread-" + std::to_string(t));
            for (int i = 0; i < kLines; ++i) {
                // A fresh set for each line: with a reused one the first "i" would win and each
                // line would say 0.
                LogFields f;
                logger.Info("T", "line", AddLogField(f, "i", i));
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_EQ(sink->lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // The whole line must match, so text from two threads mixed into one line fails. The id
    // pattern takes a single digit, which limits kThreads to ten.
    const std::regex shape(
        R"re(\{"ts":"[^"]{24}","level":"info","component":"T","correlationId":"thread-(\d)",)re"
        R"re("message":"line","meta":\{"i":"(\d+)"\}\}\n)re");
    // Next expected number per thread. With 16000 lines in total and each thread counting up from
    // 0, a lost, repeated or swapped line breaks the sequence.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : sink->lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const int t = std::stoi(m[1].str());
        EXPECT_EQ(std::stoi(m[2].str()), next[t]++);  // each thread's lines keep their order
    }
}

TEST(FileSinkTest, AppendsPrivatelyAndIgnoresMissingFolder) {
    test::TempDir dir;
    const auto path = (dir / "velk-desktop.log").string();
    test::WriteFileText(path, "earlier run\n");
    {
        Logger logger;
        logger.AddFileSink(path);
        logger.Info("App", "Velk Desktop Workstation starting");
        logger.Flush();
    }
    const std::string text = test::ReadFileText(path);
    // The old text must still come first, with the new line straight after it.
    EXPECT_EQ(text.rfind("earlier run\n{\"ts\":", 0), 0u) << text;

    const auto fresh = (dir / "fresh.log").string();
    FileSink sink(fresh);
    ASSERT_TRUE(sink.IsOpen());
    struct stat st{};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    FileSink missing((dir / "no-such-folder" / "x.log").string());
    EXPECT_FALSE(missing.IsOpen());
    // Writing to a sink that did not open must do nothing; the test passes if neither call crashes
    // or throws.
    missing.Write("ignored\n");
    missing.Flush();
}

}  // namespace
}  // namespace velk
