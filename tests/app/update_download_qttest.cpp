/*
 * Drives the update service's download step against a loopback HTTPS server and judges it by the
 * signals it emits and the files it leaves in the updates folder. The fixture signs a small shell
 * script as the installer and publishes a manifest for it. A test may swap either one, but must do
 * so before the service makes its check, because the offer it downloads comes from that check. The
 * server's handlers and the test body share the manifest and installer texts under one mutex.
 * Outcomes are compared as text read from a signal log.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <mutex>

#include <sys/resource.h>

#include <csignal>

#include "UpdateServiceFixture.h"

namespace velk {
namespace {

namespace fs = std::filesystem;

// Gives the digest as 64 lower-case hex characters, the form the manifest rules accept; upper case
// is rejected there. Each byte yields its high half first: 0xAF gives 10 and 15, so "af".
std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

// Offers version 1.2.3 with the installer at /installer, and serves that installer.
class DownloadTest : public test::UpdateServiceFixture {
protected:
    void SetUp() override {
        UpdateServiceFixture::SetUp();
        // Must be set before the installer is built, because the script has this path written into
        // it.
        marker_ = home_ / "launched.txt";
        // The script stores its arguments in the marker file, so a test can tell both that it ran
        // and which switches it was given. It is signed as "leaf" with the intermediate included,
        // which completes the chain to the root.
        installer_ = test::SharedPki().SignedInstaller(
            "#!/bin/sh\necho \"$@\" > '" + marker_.string() + "'\nexit 0\n", "leaf",
            "intermediate");
        server_ = MakeServer();
        httplib::SSLServer& http = server_->server();
        // The handlers run on the server's threads while the test may be replacing the texts,
        // hence the lock in each one that reads them.
        http.Get("/manifest", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(manifest_, "application/json");
        });
        http.Get("/installer", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.set_content(installer_, "application/octet-stream");
        });
        http.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // Counted before any body is sent, so a test can wait until the request has reached
            // the server.
            ++stallRequests_;
            // Promises 1 MiB but delivers only the first 65536 bytes. On the next call the offset
            // is above 0, so the provider pauses and then returns false, which ends the response
            // short of its declared length.
            res.set_content_provider(1 << 20, "application/octet-stream",
                                     [this](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             server_->Pause(std::chrono::seconds(20));
                                             return false;
                                         }
                                         const std::string chunk(65536, 'x');
                                         return sink.write(chunk.data(), chunk.size());
                                     });
        });
        // Redirects to the good installer on this same server, but under the host 127.0.0.1. Only
        // the host name can therefore be the reason for a refusal.
        http.Get("/to-other-host", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(server_->Url(QStringLiteral("/installer"), QStringLiteral("127.0.0.1"))
                                 .toString()
                                 .toStdString());
        });
        server_->Start();
        // Comes last because it needs both the server, for the address, and the finished
        // installer, for the digest.
        Offer("/installer", Sha256Hex(installer_));
    }

    // Publishes a manifest that is valid apart from what the caller makes of the path and digest.
    // The size stays at 1024 whatever is served, so tests that change the installer need not keep
    // it in step. It affects services that check afterwards.
    void Offer(const std::string& path, const std::string& sha256) {
        const QJsonObject manifest{
            {"schemaVersion", 1},
            {"product", "Velk Diagnostic Viewer"},
            {"platform", "windows-x64"},
            {"installerType", "exe"},
            {"version", "1.2.3"},
            {"url", server_->Url(QString::fromStdString(path)).toString()},
            {"sha256", QString::fromStdString(sha256)},
            {"signerThumbprint", QString(40, QLatin1Char('b'))},
            {"sizeBytes", 1024},
        };
        std::lock_guard lock(mutex_);
        manifest_ = QJsonDocument(manifest).toJson().toStdString();
    }
    void ServeInstaller(const std::string& bytes) {
        std::lock_guard lock(mutex_);
        installer_ = bytes;
    }

    // A service holding the offer of version 1.2.3.
    std::unique_ptr<DesktopUpdateService> OfferedService(UpdateServiceConfig config) {
        auto service = std::make_unique<DesktopUpdateService>(
            QStringLiteral("1.0.0"), server_->Url(QStringLiteral("/manifest")), config, nullptr);
        // Attached before the check starts so that no signal is missed. It ends with this
        // function, which keeps the check's signal out of the logs that tests open for the
        // download.
        test::SignalLog log(*service);
        service->CheckForUpdates();
        EXPECT_EQ(log.Single(), "UpdateAvailable: 1.2.3");
        return service;
    }
    std::unique_ptr<DesktopUpdateService> OfferedService() { return OfferedService(Config()); }

    // Uses a new log for each attempt, so a repeated download on the same service is judged by its
    // own outcome alone.
    std::string Download(DesktopUpdateService& service) {
        test::SignalLog log(service);
        service.DownloadUpdate();
        return log.Single();
    }

    // The two names are spelled out instead of being asked from the service, so a change to its
    // naming rule makes these tests fail.
    fs::path Partial() const { return UpdatesDir() / "Velk-Diagnostic-Viewer-1.2.3.partial"; }
    fs::path Final() const { return UpdatesDir() / "Velk-Diagnostic-Viewer-1.2.3.exe"; }

    std::unique_ptr<test::LoopbackHttpsServer> server_;
    // Atomic because a server thread increments it while the test thread polls it.
    std::atomic<int> stallRequests_{0};
    // Guards manifest_ and installer_.
    std::mutex mutex_;
    std::string manifest_;
    std::string installer_;
    fs::path marker_;
};

TEST_F(DownloadTest, VerifiesMakesPrivateExecutableAndLaunches) {
    auto service = OfferedService();
    // Opens its own log instead of calling Download, because the last reported byte count is
    // needed as well as the outcome.
    test::SignalLog log(*service);
    service->DownloadUpdate();
    ASSERT_EQ(log.Single(), "UpdateReady: 1.2.3");
    EXPECT_EQ(log.lastReceived, qlonglong(installer_.size()));
    EXPECT_EQ(test::ReadFileText(Final()), installer_);
    EXPECT_FALSE(fs::exists(Partial()));
    // The owner may read, write and execute, and nobody else has any access. The mask leaves out
    // the set-id and sticky bits.
    EXPECT_EQ(fs::status(Final()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(UpdatesDir()).permissions() & fs::perms::all, fs::perms::owner_all);

    ASSERT_TRUE(service->LaunchInstaller());
    // The installer runs as a process of its own, so its effect has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker_); }, 30000));
    // The shell creates the marker when it opens the redirection, before echo writes to it.
    // Existence alone could be seen with the file still empty, hence a second wait for the
    // content.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return test::ReadFileText(marker_) == "/SILENT /NORESTART /RESTARTAPPLICATIONS\n"; },
        30000));

    // Someone else removed the installer: the path is forgotten.
    fs::remove(Final());
    EXPECT_FALSE(service->LaunchInstaller());
    EXPECT_FALSE(service->LaunchInstaller());
}

TEST_F(DownloadTest, DiscardsRejectedInstallers) {
    const test::UpdateTestPki& pki = test::SharedPki();
    const std::string payload = "#!/bin/sh\nexit 0\n";
    // The cases are a plain script, a signature under the other root, a chain without its
    // intermediate, and a trailer whose content is not a signature.
    const std::pair<std::string, std::string> cases[] = {
        {payload, "UpdateFailed: The downloaded update was rejected: not signed."},
        {pki.SignedInstaller(payload, "other-leaf", ""),
         "UpdateFailed: The downloaded update was rejected: signed by a different authority."},
        {pki.SignedInstaller(payload, "leaf", ""),
         "UpdateFailed: The downloaded update was rejected: signature did not verify."},
        {test::UpdateTestPki::WithTrailer(payload, "junk"),
         "UpdateFailed: The downloaded update was rejected: signature could not be checked."},
    };
    for (const auto& [bytes, expected] : cases) {
        ServeInstaller(bytes);
        // The digest matches the rejected bytes, so the checksum test passes and only the
        // signature can cause the failure.
        Offer("/installer", Sha256Hex(bytes));
        // A new service for each case, so that each one reads the manifest just published.
        auto service = OfferedService();
        EXPECT_EQ(Download(*service), expected);
        EXPECT_FALSE(fs::exists(Partial()));
        EXPECT_FALSE(fs::exists(Final()));
    }
}

TEST_F(DownloadTest, DiscardsAChecksumMismatch) {
    // Well formed, so the manifest is accepted and the mismatch shows only once the file has been
    // downloaded.
    Offer("/installer", std::string(64, 'a'));
    auto service = OfferedService();
    EXPECT_EQ(Download(*service),
              "UpdateFailed: The downloaded update did not match its published checksum and was "
              "discarded.");
    EXPECT_FALSE(fs::exists(Partial()));
    // The offer stays: a second attempt runs again.
    EXPECT_EQ(Download(*service),
              "UpdateFailed: The downloaded update did not match its published checksum and was "
              "discarded.");
}

TEST_F(DownloadTest, CutsOffAnInstallerOverTheCap) {
    UpdateServiceConfig config = Config();
    // The cap equals the installer's size, and that download still succeeds: the limit is
    // inclusive.
    config.maxInstallerBytes = qint64(installer_.size());
    auto exact = OfferedService(config);
    EXPECT_EQ(Download(*exact), "UpdateReady: 1.2.3");

    ServeInstaller(installer_ + std::string(1 << 20, 'x'));
    // The digest fits the enlarged file, which leaves its size as the only thing wrong with it.
    Offer("/installer", Sha256Hex(installer_ + std::string(1 << 20, 'x')));
    auto over = OfferedService(config);
    // Single() also proves that the abort's finished signal adds no second failure.
    EXPECT_EQ(Download(*over), "UpdateFailed: The update is larger than expected.");
    EXPECT_FALSE(fs::exists(Partial()));
}

TEST_F(DownloadTest, DropsAStalledDownload) {
    Offer("/stall", std::string(64, 'a'));
    auto service = OfferedService();
    const std::string outcome = Download(*service);
    // Only the prefix is checked, because the download can end in two ways: by the inactivity
    // timeout, or by the response stopping short of its 1 MiB if the server gives up first.
    EXPECT_TRUE(outcome.starts_with("UpdateFailed: ")) << outcome;
    EXPECT_FALSE(fs::exists(Partial()));
}

// Lowers the file-size limit of this process, so that writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The default action of SIGXFSZ ends the process. It has to be ignored before the limit
        // drops, so that a write past it returns an error instead.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Starts from the saved values so that the hard limit stays as it was. Only the soft limit
        // is lowered, and a process may raise that again without privileges.
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Lifts the limit before restoring the handler. In the reverse order a write in between could
    // still kill the process.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(DownloadTest, ReportsAFailedWriteAsSuch) {
    auto service = OfferedService();
    // A smaller installer would fit under the limit and the write would not fail.
    ASSERT_GT(installer_.size(), 512u);
    {
        // The limit holds for the whole process, so it starts after the check and ends with this
        // block, before the remaining assertions.
        FileSizeLimit limit(512);
        EXPECT_EQ(Download(*service), "UpdateFailed: The update could not be saved to disk.");
    }
    EXPECT_FALSE(fs::exists(Partial()));
    EXPECT_FALSE(fs::exists(Final()));
}

TEST_F(DownloadTest, RefusesARedirectToAnUntrustedHost) {
    // The first address is on a trusted host and passes the manifest check, so the refusal has to
    // come from judging the redirect's target.
    Offer("/to-other-host", Sha256Hex(installer_));
    auto service = OfferedService();
    EXPECT_EQ(Download(*service), "UpdateFailed: The update download location is not trusted.");
    EXPECT_FALSE(fs::exists(Partial()));
}

TEST_F(DownloadTest, RefusesWithoutAnOffer) {
    DesktopUpdateService service(QStringLiteral("1.0.0"), server_->Url(QStringLiteral("/manifest")),
                                 Config(), nullptr);
    // No check has run on this service. The request is answered with a failure signal instead of
    // silence, and there is no installer to launch either.
    EXPECT_EQ(Download(service), "UpdateFailed: No update has been offered yet.");
    EXPECT_FALSE(service.LaunchInstaller());
}

TEST_F(DownloadTest, IgnoresASecondDownloadAndStopsQuietlyWhenDestroyed) {
    Offer("/stall", std::string(64, 'a'));
    UpdateServiceConfig config = Config();
    // Longer than the server's 20-second pause, so inactivity cannot end the download while the
    // test is looking at it.
    config.downloadInactivityTimeoutMs = 60000;
    auto service = OfferedService(config);
    test::SignalLog log(*service);
    service->DownloadUpdate();
    service->DownloadUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stallRequests_ > 0; }, 30000));
    EXPECT_TRUE(fs::exists(Partial()));
    // Destroys the service in mid-transfer. The queued work is then run so that a late signal
    // would still reach the log, which outlives the service.
    service.reset();
    ASSERT_TRUE(test::RunQueuedWork());
    // Empty means that neither the second DownloadUpdate nor the destruction reported anything.
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(fs::exists(Partial()));
}

TEST_F(DownloadTest, RemovesOnlyStaleInstallerFiles) {
    const char* stale[] = {"Velk-Diagnostic-Viewer-0.9.0.exe",
                           "Velk-Diagnostic-Viewer-1.2.3.partial"};
    // Near misses that must survive: a name without the prefix, the bare prefix with no ending,
    // and a name whose leading dot keeps it from starting with the prefix.
    const char* kept[] = {"notes.txt", "Velk-Diagnostic-Viewer-", "other.exe",
                          ".Velk-Diagnostic-Viewer-1.0.0.exe"};
    for (const char* name : stale) test::WriteFileText(UpdatesDir() / name, "x");
    for (const char* name : kept) test::WriteFileText(UpdatesDir() / name, "x");
    // This name matches in full, so only being a directory saves it.
    fs::create_directories(UpdatesDir() / "Velk-Diagnostic-Viewer-2.0.0.exe");

    DesktopUpdateService::RemoveStaleInstallers();
    for (const char* name : stale) EXPECT_FALSE(fs::exists(UpdatesDir() / name)) << name;
    for (const char* name : kept) EXPECT_TRUE(fs::exists(UpdatesDir() / name)) << name;
    EXPECT_TRUE(fs::is_directory(UpdatesDir() / "Velk-Diagnostic-Viewer-2.0.0.exe"));

    // A download clears them too, and the earlier installer with them.
    test::WriteFileText(UpdatesDir() / stale[0], "x");
    auto service = OfferedService();
    EXPECT_EQ(Download(*service), "UpdateReady: 1.2.3");
    EXPECT_FALSE(fs::exists(UpdatesDir() / stale[0]));
}

TEST(InstallerFileNameTest, KeepsLettersDigitsAndDots) {
    // In the second case the slash, the space and the accented letter are dropped, which leaves
    // "..12" and no path separator. When nothing is left, as with "/-", the name uses "unknown".
    const std::pair<QString, QString> cases[] = {
        {"1.2.3", "Velk-Diagnostic-Viewer-1.2.3.exe"},
        {"../1 2/é", "Velk-Diagnostic-Viewer-..12.exe"},
        {"", "Velk-Diagnostic-Viewer-unknown.exe"},
        {"/-", "Velk-Diagnostic-Viewer-unknown.exe"},
    };
    for (const auto& [version, name] : cases) {
        EXPECT_EQ(DesktopUpdateService::InstallerFileName(version, true), name);
    }
    // The flag chooses the ending: true gives the finished .exe, false the .partial used during
    // the download.
    EXPECT_EQ(DesktopUpdateService::InstallerFileName(QStringLiteral("1.2.3"), false),
              QStringLiteral("Velk-Diagnostic-Viewer-1.2.3.partial"));
}

}  // namespace
}  // namespace velk
