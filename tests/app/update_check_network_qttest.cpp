/*
 * Runs an update check against a local HTTPS server whose endpoints redirect, stall or answer one
 * byte at a time. Each test names a path, and Check builds a new service for it, starts the check
 * and returns the single outcome as text. Redirects have to pass the same trust rule as the first
 * address, and a check that does not finish by itself has to end in a failure.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "UpdateServiceFixture.h"

namespace velk {
namespace {

// A complete manifest offering 2.0.0, newer than the 1.0.0 that Check claims to run, so reaching
// it yields UpdateAvailable. The installer address and hash are placeholders, since no test here
// downloads anything.
const char kManifest[] =
    R"({"schemaVersion":1,"product":"Velk Diagnostic Viewer","platform":"windows-x64",)"
    R"("installerType":"exe","version":"2.0.0","url":"https://localhost/i.exe",)"
    R"("sha256":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
    R"("signerThumbprint":"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","sizeBytes":10})";

// Redirects, stalls and slow drips of the manifest endpoint.
class CheckNetworkTest : public test::UpdateServiceFixture {
protected:
    void SetUp() override {
        UpdateServiceFixture::SetUp();
        server_ = MakeServer();
        httplib::SSLServer& http = server_->server();
        http.Get("/manifest", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kManifest, "application/json");
        });
        http.Get("/to-trusted", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server_->Url(QStringLiteral("/manifest")).toString().toStdString());
        });
        // Leads to the same server under its numeric address. The manifest there is valid, so a
        // failure can come only from the host name check.
        http.Get("/to-other-host", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server_->Url(QStringLiteral("/manifest"), QStringLiteral("127.0.0.1"))
                                 .toString()
                                 .toStdString());
        });
        // Keeps host, port and path and changes just the scheme, which isolates the HTTPS
        // requirement.
        http.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server_->Url(QStringLiteral("/manifest"))
                                 .toString()
                                 .replace("https:", "http:")
                                 .toStdString());
        });
        // One byte at a time, each well within any inactivity time-out.
        http.Get("/drip", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json",
                                             [this](size_t offset, httplib::DataSink& sink) {
                                                 // Each byte restarts an inactivity timer, so such a
                                                 // timer alone would let this response run on. At one
                                                 // byte per 100 ms, the offset limit ends it after
                                                 // about 100 seconds, and stopping() ends it sooner
                                                 // when the server shuts down.
                                                 server_->Pause(std::chrono::milliseconds(100));
                                                 if (server_->stopping() || offset > 1000)
                                                     return false;
                                                 return sink.write(" ", 1);
                                             });
        });
        http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Nothing is sent before the pause ends, not even headers, so the client sees a silent
            // connection.
            server_->Pause(std::chrono::seconds(20));
            res.set_content(kManifest, "application/json");
        });
        server_->Start();
    }

    std::string Check(const QString& path) {
        DesktopUpdateService service(QStringLiteral("1.0.0"), server_->Url(path), Config(),
                                     nullptr);
        // The log is attached before the check starts, so an outcome reported during the call
        // itself is recorded as well.
        test::SignalLog log(service);
        service.CheckForUpdates();
        return log.Single();
    }

    // The handlers reach the server through this member, so it has to be assigned before Start
    // lets requests in.
    std::unique_ptr<test::LoopbackHttpsServer> server_;
};

TEST_F(CheckNetworkTest, FollowsARedirectToATrustedHost) {
    EXPECT_EQ(Check(QStringLiteral("/to-trusted")), "UpdateAvailable: 2.0.0");
}

TEST_F(CheckNetworkTest, RefusesARedirectToAnUntrustedAddress) {
    EXPECT_EQ(Check(QStringLiteral("/to-other-host")),
              "CheckFailed: The update service URL is not trusted.");
    EXPECT_EQ(Check(QStringLiteral("/to-http")),
              "CheckFailed: The update service URL is not trusted.");
}

TEST_F(CheckNetworkTest, EndsASlowDripAtTheDeadline) {
    const std::string outcome = Check(QStringLiteral("/drip"));
    // Only the prefix is compared, because the rest of the message may depend on how the network
    // layer words the abort.
    EXPECT_TRUE(outcome.starts_with("CheckFailed: ")) << outcome;
}

TEST_F(CheckNetworkTest, EndsAStalledCheckAtTheDeadline) {
    const std::string outcome = Check(QStringLiteral("/stall"));
    EXPECT_TRUE(outcome.starts_with("CheckFailed: ")) << outcome;
}

}  // namespace
}  // namespace velk
