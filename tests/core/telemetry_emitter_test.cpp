/*
 * Sends events through TelemetryEmitter to a local server and checks the request bodies, the queue
 * file and the log lines that result. An event goes from Emit into a pending batch, which leaves
 * on Flush or when the twentieth event arrives. A failed Flush stores its events in the queue file
 * if a path is configured, and a later Flush sends those first. Flush hands back a future; waiting
 * for it, or destroying the emitter, is what makes the results ready to check. The server's status
 * and reply delay produce the failures and the slowness, and child processes cover sending during
 * exit.
 */
#include "core/TelemetryEmitter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>

#include "core/Logger.h"
#include "testsupport/LoopbackHttpServer.h"
#include "testsupport/MemoryLogSink.h"
#include "testsupport/TempDir.h"

namespace velk {
namespace {

using nlohmann::json;
using test::LoopbackHttpServer;

// A global, because the handler given to atexit is a plain function and cannot capture the server.
LoopbackHttpServer* gExitServer = nullptr;

// The logger is process-wide; each test adds its own sink and reads only the emitter's lines.
class TelemetryTest : public ::testing::Test {
protected:
    void SetUp() override { Logger::Instance().AddSink(sink_); }

    // Takes no lock, so call it once the sends are done: after waiting for a flush or after the
    // emitter is destroyed.
    std::vector<std::string> EmitterLines() const {
        std::vector<std::string> lines;
        for (const auto& line : sink_->lines) {
            if (line.find("\"component\":\"TelemetryEmitter\"") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // The made-up scheme goes out as plain HTTP, since it is not https.
    static std::string Url(const LoopbackHttpServer& server, const std::string& path = "/") {
        return "x-velk://127.0.0.1:" + std::to_string(server.port()) + path;
    }

    // The time is set to 1 because an event whose time is 0 is stamped with the current time by
    // the emitter.
    static TelemetryEvent Named(std::string name) {
        TelemetryEvent event;
        event.type = "event";
        event.name = std::move(name);
        event.at = 1;
        return event;
    }

    static std::vector<std::string> NamesIn(const json& events) {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.at("name").get<std::string>());
        return names;
    }

    // For a child process: hands a batch and then the exit flush to the process-wide emitter and
    // exits at once, while the server is still answering the first. A handler registered before
    // the emitter's teardown, and so run after it, ends the process with 0 when the server got
    // both. The emitter is set up before the server, as at start-up before anything else.
    static void FlushAtExit(const std::function<LoopbackHttpServer*()>& makeServer,
                            const std::string& scheme) {
        std::atexit([] {
            const auto requests = gExitServer->Requests();
            std::_Exit(requests.size() == 2 &&
                               requests[1].body.find("app.shutdown") != std::string::npos
                           ? 0
                           : 1);
        });
        TelemetryEmitter& emitter = TelemetryEmitter::Instance();
        gExitServer = makeServer();  // left running through the exit
        gExitServer->SetReplyDelay(std::chrono::milliseconds(300));
        // With no queue path the events cannot wait in a file for the next run; they have to be
        // sent before the process ends.
        emitter.Configure(
            {scheme + "://127.0.0.1:" + std::to_string(gExitServer->port()) + "/", "s", "", {}});
        emitter.Emit(Named("earlier"));
        emitter.Flush();
        emitter.Emit(Named("app.shutdown"));
        emitter.Flush();
        // The handler replaces this status with 0 or 1, so a 2 would mean that it never got to its
        // end.
        std::exit(2);
    }

    std::shared_ptr<test::MemoryLogSink> sink_ = std::make_shared<test::MemoryLogSink>();
    test::TempDir dir_;
};

TEST_F(TelemetryTest, StartupConfigurationWarnsOnceAndDropsTheEvent) {
    TelemetryEmitter emitter;
    // The fields are the endpoint, the session id, the platform and the path of the queue file.
    // Both the first and the last are empty here, so the batch can be neither sent nor kept.
    emitter.Configure({"", "3f2b8c1e-0000-4000-8000-000000000001", "linux", {}});
    emitter.Emit(Named("app.startup"));
    EXPECT_FALSE(emitter.Flush().get());
    // The failed batch is gone, so there is nothing to send; that counts as success and logs
    // nothing.
    EXPECT_TRUE(emitter.Flush().get());
    const auto lines = EmitterLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"level\":\"warn\""), std::string::npos);
    EXPECT_NE(lines[0].find("\"message\":\"Telemetry flush failed; queued for retry\","
                            "\"meta\":{\"count\":\"1\"}}"),
              std::string::npos)
        << lines[0];
}

TEST_F(TelemetryTest, TwentiethEventSendsTheBatchAtOnce) {
    LoopbackHttpServer server;
    {  // the emitter waits for its sends as it goes
        TelemetryEmitter emitter;
        emitter.Configure({Url(server, "/auto"), "s", "linux", {}});
        // e0 to e18 make 19 events, one short of the batch size.
        for (int i = 0; i < 19; ++i) emitter.Emit(Named("e" + std::to_string(i)));
        EXPECT_TRUE(server.Requests().empty());
        emitter.Emit(Named("e19"));
        EXPECT_TRUE(emitter.Flush().get());  // nothing pending any more
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/auto");
    EXPECT_EQ(json::parse(requests[0].body).at("events").size(), 20u);
    EXPECT_TRUE(EmitterLines().empty());
}

TEST_F(TelemetryTest, FailedAutomaticSendIsNeitherQueuedNorLogged) {
    LoopbackHttpServer server;
    server.SetStatus(500);
    const auto queue = dir_ / "queue.json";
    TelemetryEmitter emitter;
    emitter.Configure({Url(server), "s", "linux", queue});
    for (int i = 0; i < 20; ++i) emitter.Emit(Named("e"));
    // Sent after the automatic send, so it finds the queue as that send left it.
    EXPECT_TRUE(emitter.Flush().get());
    // If the failed batch had been queued, the flush above would have sent it again and made a
    // second request.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(queue));
    EXPECT_TRUE(EmitterLines().empty());
}

TEST_F(TelemetryTest, SuccessIsExactlyA2xxStatus) {
    const std::pair<int, bool> cases[] = {{200, true},  {204, true},  {299, true},
                                          {300, false}, {404, false}, {500, false}};
    for (const auto& [status, ok] : cases) {
        LoopbackHttpServer server;
        server.SetStatus(status);
        TelemetryEmitter emitter;
        emitter.Configure({Url(server, "/ingest/batch"), "s", "linux", {}});
        emitter.Emit(Named("e"));
        EXPECT_EQ(emitter.Flush().get(), ok) << status;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << status;
        EXPECT_EQ(requests[0].path, "/ingest/batch");
        EXPECT_EQ(requests[0].contentType, "application/json");
    }
    const auto lines = EmitterLines();
    // The sink collects from all six emitters, one line per flush, so lines[1] belongs to the 204
    // case.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NE(lines[1].find("\"message\":\"Flushed telemetry batch\",\"meta\":{\"count\":\"1\"}"),
              std::string::npos)
        << lines[1];
}

TEST_F(TelemetryTest, EndpointDecidesWhereTheBatchGoes) {
    LoopbackHttpServer server;
    const std::string port = std::to_string(server.port());
    // A URL without a path posts to "/", and an unknown scheme name does not stop the send.
    const std::pair<std::string, std::string> sent[] = {
        {"http://127.0.0.1:" + port, "/"},
        {"anything://127.0.0.1:" + port + "/a/b", "/a/b"},
    };
    for (const auto& [url, path] : sent) {
        TelemetryEmitter emitter;
        emitter.Configure({url, "s", "linux", {}});
        emitter.Emit(Named("e"));
        EXPECT_TRUE(emitter.Flush().get()) << url;
        EXPECT_EQ(server.Requests().back().path, path) << url;
    }
    // In turn: no scheme, port 0, and a port beyond 65535, since four more zeros turn 40000 into
    // 400000000.
    const std::string notSent[] = {"127.0.0.1:" + port + "/x", "http://127.0.0.1:0/",
                                   "http://127.0.0.1:" + port + "0000/"};
    for (const auto& url : notSent) {
        TelemetryEmitter emitter;
        emitter.Configure({url, "s", "linux", {}});
        emitter.Emit(Named("e"));
        EXPECT_FALSE(emitter.Flush().get()) << url;
    }
    // Just the two from the first loop; none of the refused URLs reached the server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(TelemetryTest, BodyIsByteExactAndEventsAreCompleted) {
    LoopbackHttpServer server;
    TelemetryEmitter emitter;
    emitter.Configure({Url(server), "sess-1", "linux", {}});

    TelemetryEvent startup;
    startup.type = "event";
    startup.name = "app.startup";
    startup.at = 1700000000123;
    startup.durationMs = 42;
    // The event's own "source" wins over the default "desktop", and "platform" is added. The valid
    // two-byte character passes through, while the lone \xff becomes U+FFFD.
    startup.meta = {{"version", "1.0.0"}, {"source", "web"}, {"note", "caf\xc3\xa9 \"q\"\n\xff"}};
    emitter.Emit(startup);
    TelemetryEvent timed;
    timed.type = "timing";
    timed.name = "\xfe";  // invalid UTF-8 never throws; it is sent as U+FFFD
    // Negative times are kept; it is 0 that counts as unset.
    timed.at = -5;
    // An event's own session id is kept; the other event leaves it empty and gets "sess-1".
    timed.sessionId = "own";
    emitter.Emit(timed);
    ASSERT_NO_THROW(EXPECT_TRUE(emitter.Flush().get()));

    ASSERT_EQ(server.Requests().size(), 1u);
    // The keys come out in alphabetical order, because nlohmann::json keeps object members sorted
    // by default, and there are no spaces between tokens.
    EXPECT_EQ(server.Requests()[0].body,
              "{\"events\":[{\"at\":1700000000123,\"durationMs\":42,\"meta\":{\"note\":"
              "\"caf\xc3\xa9 \\\"q\\\"\\n\xef\xbf\xbd\",\"platform\":\"linux\",\"source\":"
              "\"web\",\"version\":\"1.0.0\"},\"name\":\"app.startup\",\"sessionId\":"
              "\"sess-1\",\"type\":\"event\"},{\"at\":-5,\"durationMs\":0,\"meta\":{"
              "\"platform\":\"linux\",\"source\":\"desktop\"},\"name\":\"\xef\xbf\xbd\","
              "\"sessionId\":\"own\",\"type\":\"timing\"}]}");
}

TEST_F(TelemetryTest, UnsetTimeBecomesNowAndEmptyMetaIsNull) {
    LoopbackHttpServer server;
    TelemetryEmitter emitter;
    emitter.Configure({Url(server), "s", "", {}});
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    emitter.Emit(TelemetryEvent{});
    ASSERT_TRUE(emitter.Flush().get());
    const json event = json::parse(server.Requests()[0].body).at("events").at(0);
    EXPECT_GE(event.at("at").get<std::int64_t>(), before);
    EXPECT_EQ(event.at("meta"), (json{{"platform", ""}, {"source", "desktop"}}));

    // SerializeBatch writes events as they are given. The time, session and platform are filled in
    // by the emitter beforehand, so here the time stays 0 and the metadata null.
    EXPECT_EQ(TelemetryEmitter::SerializeBatch({TelemetryEvent{}}),
              "{\"events\":[{\"at\":0,\"durationMs\":0,\"meta\":null,\"name\":\"\","
              "\"sessionId\":\"\",\"type\":\"\"}]}");
    EXPECT_EQ(TelemetryEmitter::SerializeBatch({}), "{\"events\":[]}");
}

TEST_F(TelemetryTest, QueueKeepsTheNewestThousandAndIsSentFirst) {
    LoopbackHttpServer server;
    server.SetStatus(500);
    const auto folder = dir_ / "telemetry";
    const auto queue = folder / "queue.json";
    json earlier = json::array();
    // q0 to q998 are 999 events; with the three pending ones that makes 1002, two over the limit
    // of 1000.
    for (int i = 0; i < 999; ++i) {
        earlier.push_back({{"at", 1},
                           {"durationMs", 0},
                           {"meta", {{"platform", "linux"}, {"source", "desktop"}}},
                           {"name", "q" + std::to_string(i)},
                           {"sessionId", "s"},
                           {"type", "event"}});
    }
    test::WriteFileText(queue, earlier.dump(2));
    TelemetryEmitter emitter;
    emitter.Configure({Url(server), "s", "linux", queue});

    for (int i = 0; i < 3; ++i) emitter.Emit(Named("n" + std::to_string(i)));
    EXPECT_FALSE(emitter.Flush().get());
    const std::string text = test::ReadFileText(queue);
    // rfind with position 0 can match only at the start, so this checks that the file is written
    // with an indent of two.
    EXPECT_EQ(text.rfind("[\n  {\n    \"at\": 1,\n    \"durationMs\": 0,\n    \"meta\": {\n", 0),
              0u);
    const json kept = json::parse(text);
    ASSERT_EQ(kept.size(), 1000u);
    // The two oldest, q0 and q1, were dropped.
    EXPECT_EQ(kept.front().at("name"), "q2");
    EXPECT_EQ(kept.back().at("name"), "n2");
    // The count is the size of the failed batch before it is cut to 1000.
    EXPECT_NE(EmitterLines().back().find("\"meta\":{\"count\":\"1002\"}"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(queue.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    server.SetStatus(204);
    emitter.Emit(Named("m0"));
    EXPECT_TRUE(emitter.Flush().get());
    const auto names = NamesIn(json::parse(server.Requests().back().body).at("events"));
    // The limit applies to the file, not to a request: the 1000 stored events go out together with
    // m0.
    ASSERT_EQ(names.size(), 1001u);
    EXPECT_EQ(names.front(), "q2");
    // The list starts at q2, so index 996 holds q998 and index 997 the first of the newer events.
    EXPECT_EQ(names[996], "q998");
    EXPECT_EQ(names[997], "n0");
    EXPECT_EQ(names.back(), "m0");
    EXPECT_FALSE(std::filesystem::exists(queue));
    EXPECT_TRUE(std::filesystem::is_empty(folder));  // no temporary file left behind
    EXPECT_NE(
        EmitterLines().back().find("\"Flushed telemetry batch\",\"meta\":{\"count\":\"1001\"}"),
        std::string::npos);
}

TEST_F(TelemetryTest, QueueMembersTakeTheirDefaults) {
    LoopbackHttpServer server;
    const auto queue = dir_ / "queue.json";
    test::WriteFileText(queue, R"([{}, {"meta": null, "at": 7, "type": "timing"}])");
    TelemetryEmitter emitter;
    emitter.Configure({Url(server), "s", "linux", queue});
    EXPECT_TRUE(emitter.Flush().get());  // nothing pending, but a queue to send
    ASSERT_EQ(server.Requests().size(), 1u);
    // Queued events are sent as stored: neither the session id nor the platform of this emitter is
    // filled in, and a time of 0 stays 0. A missing type is read as "event", whereas a default
    // TelemetryEvent has an empty one.
    EXPECT_EQ(server.Requests()[0].body,
              "{\"events\":[{\"at\":0,\"durationMs\":0,\"meta\":null,\"name\":\"\","
              "\"sessionId\":\"\",\"type\":\"event\"},{\"at\":7,\"durationMs\":0,\"meta\":null,"
              "\"name\":\"\",\"sessionId\":\"\",\"type\":\"timing\"}]}");
    EXPECT_FALSE(std::filesystem::exists(queue));
}

TEST_F(TelemetryTest, UnreadableQueueIsIgnoredUntilAFailedFlushReplacesIt) {
    // One bad member spoils the whole file: in the second text the valid first entry is not sent
    // either. The others fail on a wrong type, a fraction, a number too large for signed 64 bits,
    // a top level that is not an array, a missing end, and invalid UTF-8.
    const std::string unreadable[] = {
        R"([{"name": "a", "meta": {"k": 5}}])",
        R"([{"name": "a"}, 3])",
        R"([{"at": "soon"}])",
        R"([{"at": 1.5}])",
        R"([{"durationMs": 18446744073709551615}])",
        R"({"events": []})",
        "[{\"name\": \"a\"",
        "[{\"name\": \"\xff\"}]",
    };
    for (const auto& content : unreadable) {
        LoopbackHttpServer server;
        const auto queue = dir_ / "queue.json";
        test::WriteFileText(queue, content);
        TelemetryEmitter emitter;
        emitter.Configure({Url(server), "s", "linux", queue});
        emitter.Emit(Named("pending"));
        EXPECT_TRUE(emitter.Flush().get()) << content;
        ASSERT_EQ(server.Requests().size(), 1u) << content;
        EXPECT_EQ(NamesIn(json::parse(server.Requests()[0].body).at("events")),
                  std::vector<std::string>{"pending"});
        // A successful flush leaves the unreadable file untouched; it is not deleted as a sent
        // queue would be.
        EXPECT_EQ(test::ReadFileText(queue), content);

        server.SetStatus(500);
        emitter.Emit(Named("failed"));
        EXPECT_FALSE(emitter.Flush().get());
        // "pending" was already sent, so the file now holds the failed event alone.
        EXPECT_EQ(NamesIn(json::parse(test::ReadFileText(queue))),
                  std::vector<std::string>{"failed"});
    }
}

TEST_F(TelemetryTest, InvalidUtf8IsQueuedReplacedInsteadOfThrowing) {
    const auto folder = dir_ / "new" / "telemetry";
    const auto queue = folder / "queue.json";
    TelemetryEmitter emitter;
    // The empty endpoint makes the flush fail, which puts the event in the queue. The folders on
    // the way do not exist yet and have to be created.
    emitter.Configure({"", "s\xc3", "linux", queue});
    TelemetryEvent event = Named("bad\xff");
    event.meta = {{"k\xfe", "v\x80"}};
    emitter.Emit(event);
    ASSERT_NO_THROW(EXPECT_FALSE(emitter.Flush().get()));
    const json kept = json::parse(test::ReadFileText(queue));
    EXPECT_EQ(kept.at(0).at("name"), "bad\xef\xbf\xbd");
    EXPECT_EQ(kept.at(0).at("meta").at("k\xef\xbf\xbd"), "v\xef\xbf\xbd");

    // The queue sits in private folders and is private itself.
    for (const auto& [path, mode] :
         {std::pair{queue, 0600u}, {folder, 0700u}, {folder.parent_path(), 0700u}}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode) << path;
    }
}

TEST_F(TelemetryTest, FlushReturnsWhileTheServerIsSlowAndTheEventStillArrives) {
    LoopbackHttpServer server;
    // Long enough that the immediate check of the future below comes well before the reply.
    server.SetReplyDelay(std::chrono::milliseconds(1500));
    TelemetryEmitter emitter;
    emitter.Configure({Url(server, "/slow"), "s", "linux", {}});
    emitter.Emit(Named("while.slow"));
    std::future<bool> sent = emitter.Flush();
    // Back before the server has answered: the send goes on on the sending thread.
    EXPECT_EQ(sent.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_TRUE(sent.get());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(NamesIn(json::parse(server.Requests()[0].body).at("events")),
              std::vector<std::string>{"while.slow"});
}

TEST_F(TelemetryTest, AnEmitterWaitsForItsSendsWhenItGoes) {
    LoopbackHttpServer server;
    server.SetReplyDelay(std::chrono::milliseconds(300));
    {
        TelemetryEmitter emitter;
        emitter.Configure({Url(server), "s", "linux", {}});
        emitter.Emit(Named("last"));
        emitter.Flush();  // not waited for, as at exit
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    ASSERT_EQ(EmitterLines().size(), 1u);  // written once the reply came
    EXPECT_NE(EmitterLines()[0].find("Flushed telemetry batch"), std::string::npos);
}

using TelemetryDeathTest = TelemetryTest;

TEST_F(TelemetryDeathTest, ExitStillSendsTheExitFlush) {
    // This style starts the binary afresh for the child, so no earlier test can have set up the
    // process-wide emitter before the exit handler is registered.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FlushAtExit([] { return new LoopbackHttpServer; }, "http"),
                ::testing::ExitedWithCode(0), "");
}

// A self-signed certificate for 127.0.0.1, made with the openssl command for this test only.
class TelemetryTlsTest : public TelemetryTest {
protected:
    // A fatal failure here keeps the test body from running, so a machine without the openssl
    // command reports that and not a misleading TLS result.
    void SetUp() override {
        TelemetryTest::SetUp();
        // The alternative name carries the IP address, which is where a client looks when it
        // connects by address. -nodes leaves the key without a passphrase, so the server can load
        // it unattended.
        const std::string command =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key_.string() + "' -out '" + cert_.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Throws when the certificate or key cannot be loaded, because the refusal test could
    // otherwise pass for the wrong reason.
    std::unique_ptr<httplib::Server> TlsServer() const {
        auto server = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
        if (!server->is_valid()) throw std::runtime_error("TLS server has no certificate");
        return server;
    }

    bool FlushTo(const LoopbackHttpServer& server) {
        TelemetryEmitter emitter;
        emitter.Configure(
            {"https://127.0.0.1:" + std::to_string(server.port()) + "/t", "s", "linux", {}});
        emitter.Emit(Named("e"));
        return emitter.Flush().get();
    }

    // These use dir_, which is ready by then because base class members are initialised first.
    std::filesystem::path key_ = dir_ / "key.pem";
    std::filesystem::path cert_ = dir_ / "cert.pem";
};

TEST_F(TelemetryTlsTest, HttpsNeverGoesOutAsPlainHttp) {
    LoopbackHttpServer plain;
    // The TLS handshake cannot succeed against a plain server, and the emitter must not fall back.
    EXPECT_FALSE(FlushTo(plain));
    EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(TelemetryTlsTest, UntrustedCertificateIsRefused) {
    LoopbackHttpServer server(TlsServer());
    // Nothing has made the certificate trusted here, so the connection ends before a request is
    // sent.
    EXPECT_FALSE(FlushTo(server));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TelemetryTlsTest, TrustedCertificateIsSentOverTls) {
    LoopbackHttpServer server(TlsServer());
    // OpenSSL takes its default trusted certificates from the file named by this variable, which
    // has to be set before the connection is made.
    ASSERT_EQ(::setenv("SSL_CERT_FILE", cert_.c_str(), 1), 0);
    // The result is stored so that the variable is removed before an assertion can end the test.
    const bool sent = FlushTo(server);
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_TRUE(sent);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, "/t");
}

using TelemetryTlsDeathTest = TelemetryTlsTest;

// The TLS library cleans up at exit too; the exit flush must still get through it.
TEST_F(TelemetryTlsDeathTest, ExitStillSendsTheExitFlushOverTls) {
    // The child goes through SetUp itself and has its own certificate; the variable set inside the
    // block does not reach this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("SSL_CERT_FILE", cert_.c_str(), 1);
            FlushAtExit([this] { return new LoopbackHttpServer(TlsServer()); }, "https");
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace velk
