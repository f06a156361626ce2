/*
 * Checks how the update service judges a release manifest, first through whole checks against a
 * loopback HTTPS server and then through direct calls to the version and URL functions. In the
 * server tests a body and status are set with Serve, and Check runs a new service at version 1.0.0
 * and returns its single outcome as text. Most rule cases start from one valid manifest and change
 * a single field, so a failure can be traced to that field. The body and status are shared with
 * the server's threads under a mutex.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

#include "UpdateServiceFixture.h"
#include "app/update/ReleaseManifest.h"
#include "app/update/UpdateUrlTrust.h"

namespace velk {
namespace {

// One text covers all the field rules, so the outcome alone does not tell which field was refused.
const std::string kFailedValidation =
    "CheckFailed: The update response failed security validation.";
const std::string kSha = std::string(64, 'a');

// A manifest that passes every rule and is newer than the running 1.0.0. A check does not download
// the installer, so nothing has to answer at its URL.
QJsonObject BaseManifest(const QString& version = QStringLiteral("1.2.3")) {
    return QJsonObject{
        {"schemaVersion", 1},
        {"product", "Velk Diagnostic Viewer"},
        {"platform", "windows-x64"},
        {"installerType", "exe"},
        {"version", version},
        {"url", "https://downloads.localhost/Velk-1.2.3.exe"},
        {"sha256", QString::fromStdString(kSha)},
        {"signerThumbprint", QString(40, QLatin1Char('b'))},
        {"sizeBytes", 1024},
    };
}

// Serves whatever body the test last set at /manifest.
class ManifestCheckTest : public test::UpdateServiceFixture {
protected:
    void SetUp() override {
        UpdateServiceFixture::SetUp();
        server_ = MakeServer();
        server_->server().Get("/manifest", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = status_;
            // An empty body is sent without content or content type, which the 204 and 304 cases
            // and the empty-response case rely on.
            if (!body_.empty()) res.set_content(body_, "application/json");
        });
        server_->Start();
    }

    // Sets both values under one lock, so a request cannot get a new body with an old status. The
    // status falls back to 200 unless given, so an error set by an earlier call does not linger.
    void Serve(const std::string& body, int status = 200) {
        std::lock_guard lock(mutex_);
        body_ = body;
        status_ = status;
    }
    void Serve(const QJsonObject& manifest) {
        Serve(QJsonDocument(manifest).toJson(QJsonDocument::Compact).toStdString());
    }

    // Builds a new service for every call, so no case inherits an offer or a running check from
    // the one before. The log is attached before the check starts.
    std::string Check(const QUrl& url) {
        DesktopUpdateService service(QStringLiteral("1.0.0"), url, Config(), nullptr);
        test::SignalLog log(service);
        service.CheckForUpdates();
        return log.Single();
    }
    std::string Check() { return Check(server_->Url(QStringLiteral("/manifest"))); }

    std::unique_ptr<test::LoopbackHttpsServer> server_;
    // Guards body_ and status_.
    std::mutex mutex_;
    std::string body_;
    int status_ = 200;
};

// One change to the base manifest and the outcome it must lead to.
struct FieldCase {
    const char* key;
    QJsonValue value;  // Undefined removes the key
    std::string expected;
};

TEST_F(ManifestCheckTest, AppliesTheFieldRules) {
    const std::string offered = "UpdateAvailable: 1.2.3";
    // Number fields must be JSON numbers: 1.0 passes as schema version 1, but "1" does not. Hosts
    // match the trusted domain or a subdomain of it in any letter case, while "evillocalhost"
    // fails for lack of a dot before the domain. Thumbprints have 40 or 64 lower-case digits.
    // Sizes run from 1 to 536870912, which is 512 MiB, inclusive; a fraction counts by its whole
    // part, so 1024.9 passes and 0.5 fails as 0.
    const FieldCase cases[] = {
        {"schemaVersion", 1.0, offered},
        {"schemaVersion", "1", kFailedValidation},
        {"schemaVersion", 2, kFailedValidation},
        {"schemaVersion", 1.5, kFailedValidation},
        {"product", "velk diagnostic viewer", kFailedValidation},
        {"platform", "linux-x64", kFailedValidation},
        {"installerType", "msi", kFailedValidation},
        {"installerType", QJsonValue::Undefined, kFailedValidation},
        {"version", "1.2", kFailedValidation},
        {"version", "1.2.3.4", kFailedValidation},
        {"version", "v1.2.3", kFailedValidation},
        {"version", "1.2.3-beta", kFailedValidation},
        {"version", " 1.2.3", kFailedValidation},
        // An unanchored "$" would let a trailing line feed through.
        {"version", "1.2.3\n", kFailedValidation},
        {"version", 123, kFailedValidation},
        {"url", "http://downloads.localhost/a.exe", kFailedValidation},
        {"url", "https://evillocalhost/a.exe", kFailedValidation},
        {"url", "https://example.org/a.exe", kFailedValidation},
        {"url", "https://DOWNLOADS.LOCALHOST/a.exe", offered},
        {"url", "https://localhost/a.exe", offered},
        {"sha256", QString::fromStdString(std::string(64, 'A')), kFailedValidation},
        {"sha256", QString::fromStdString(kSha + "\n"), kFailedValidation},
        {"sha256", QString::fromStdString(std::string(63, 'a')), kFailedValidation},
        {"signerThumbprint", QString(40, QLatin1Char('B')), kFailedValidation},
        {"signerThumbprint", QString(39, QLatin1Char('b')), kFailedValidation},
        {"signerThumbprint", QString(65, QLatin1Char('b')), kFailedValidation},
        {"signerThumbprint", QString(64, QLatin1Char('b')), offered},
        {"signerThumbprint", QString(40, QLatin1Char('b')) + "\n", kFailedValidation},
        {"sizeBytes", 536870912.0, offered},
        {"sizeBytes", 536870913.0, kFailedValidation},
        {"sizeBytes", 0, kFailedValidation},
        {"sizeBytes", -1, kFailedValidation},
        {"sizeBytes", 0.5, kFailedValidation},
        {"sizeBytes", "1024", kFailedValidation},
        {"sizeBytes", QJsonValue::Undefined, kFailedValidation},
        {"sizeBytes", 1024.9, offered},
    };
    for (const FieldCase& c : cases) {
        // Starts afresh for each case, so changes do not add up.
        QJsonObject manifest = BaseManifest();
        if (c.value.isUndefined())
            manifest.remove(QLatin1String(c.key));
        else
            manifest.insert(QLatin1String(c.key), c.value);
        Serve(manifest);
        EXPECT_EQ(Check(), c.expected)
            << c.key << " = " << c.value.toVariant().toString().toStdString();
    }
}

TEST_F(ManifestCheckTest, ComparesVersionsNumerically) {
    // Only a strictly newer version is offered; an equal and an older one both end as no update.
    // "01.0.0" passes the format rule and counts as equal to 1.0.0.
    const std::pair<QString, std::string> cases[] = {
        {"1.0.0", "NoUpdateAvailable"},      {"0.9.9", "NoUpdateAvailable"},
        {"1.0.1", "UpdateAvailable: 1.0.1"}, {"1.10.0", "UpdateAvailable: 1.10.0"},
        {"01.0.0", "NoUpdateAvailable"},
    };
    for (const auto& [version, expected] : cases) {
        Serve(BaseManifest(version));
        EXPECT_EQ(Check(), expected) << version.toStdString();
    }
    // The size is only examined for a newer release.
    QJsonObject same = BaseManifest(QStringLiteral("1.0.0"));
    // The same omission fails the check for version 1.2.3 in the field rules above. Here the
    // version comparison ends the check first.
    same.remove(QStringLiteral("sizeBytes"));
    Serve(same);
    EXPECT_EQ(Check(), "NoUpdateAvailable");
}

TEST_F(ManifestCheckTest, RejectsBodiesThatAreNotManifests) {
    // "[1, 2]" is valid JSON but not an object, and it gets the same answer as text that does not
    // parse. These texts differ from the one for a manifest that breaks a field rule.
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "CheckFailed: The update response is invalid."},
        {"[1, 2]", "CheckFailed: The update response is invalid."},
        {"", "CheckFailed: The update response is invalid."},
    };
    for (const auto& [body, expected] : cases) {
        Serve(body);
        EXPECT_EQ(Check(), expected) << body;
    }
}

TEST_F(ManifestCheckTest, CapsTheBodyAt64KiB) {
    const std::string compact =
        QJsonDocument(BaseManifest()).toJson(QJsonDocument::Compact).toStdString();
    std::string exact = compact;
    // Pads with spaces just after the opening brace, where JSON allows them, so the content keeps
    // its meaning. A manifest of 300 bytes would get 65236 spaces.
    exact.insert(1, std::string(65536 - compact.size(), ' '));
    ASSERT_EQ(exact.size(), 65536u);
    Serve(exact);
    EXPECT_EQ(Check(), "UpdateAvailable: 1.2.3");
    // One more space makes 65537 bytes. The JSON would still parse, so only the size can be the
    // reason for the refusal.
    Serve(exact + " ");
    EXPECT_EQ(Check(), "CheckFailed: The update response is too large.");
    // A body far over the cap must still produce just one failure.
    Serve(std::string(4 << 20, ' '));
    EXPECT_EQ(Check(), "CheckFailed: The update response is too large.");
}

TEST_F(ManifestCheckTest, FailsOnStatusesOtherThan200) {
    for (const int status : {204, 304, 404, 500}) {
        // HTTP allows no body with 204 and 304, so those are served empty.
        Serve(status == 204 || status == 304 ? "" : "{}", status);
        const std::string outcome = Check();
        EXPECT_TRUE(outcome.starts_with("CheckFailed: ")) << status << " " << outcome;
        // An empty body with status 200 gives exactly this text. Its absence shows that the status
        // is judged before the body is parsed.
        EXPECT_NE(outcome, "CheckFailed: The update response is invalid.") << status;
    }
}

TEST_F(ManifestCheckTest, RefusesAnUntrustedServiceAddressWithoutARequest) {
    // The first address is this same server under another host name, the second differs only in
    // its scheme, and the third is empty.
    const QUrl cases[] = {
        server_->Url(QStringLiteral("/manifest"), QStringLiteral("127.0.0.1")),
        QUrl(server_->Url(QStringLiteral("/manifest")).toString().replace("https:", "http:")),
        QUrl(),
    };
    for (const QUrl& url : cases) {
        EXPECT_EQ(Check(url), "CheckFailed: The update service URL is not trusted.")
            << url.toString().toStdString();
    }
}

TEST_F(ManifestCheckTest, IgnoresASecondCheckWhileOneRuns) {
    Serve(BaseManifest());
    DesktopUpdateService service(QStringLiteral("1.0.0"), server_->Url(QStringLiteral("/manifest")),
                                 Config(), nullptr);
    test::SignalLog log(service);
    service.CheckForUpdates();
    // The second call is dropped, not queued: one outcome arrives for the two calls.
    service.CheckForUpdates();
    EXPECT_EQ(log.Single(), "UpdateAvailable: 1.2.3");
    // Once ended, the service takes a new check.
    service.CheckForUpdates();
    EXPECT_EQ(log.Single(), "UpdateAvailable: 1.2.3");
}

TEST(ReleaseManifestTest, ReadsLeadingVersionSegments) {
    EXPECT_EQ(VersionSegments(QStringLiteral("1.2.3")), QStringList({"1", "2", "3"}));
    // Reading stops at the first character that fits neither a digit nor a separating dot, and
    // leading zeros are removed, so "007.0-rc1" gives 7 and 0. A text that does not start with a
    // digit gives an empty list.
    EXPECT_EQ(VersionSegments(QStringLiteral("007.0-rc1")), QStringList({"7", "0"}));
    EXPECT_EQ(VersionSegments(QStringLiteral("2.x")), QStringList({"2"}));
    EXPECT_TRUE(VersionSegments(QStringLiteral("v1")).isEmpty());
    EXPECT_TRUE(VersionSegments(QString()).isEmpty());
    const auto compare = [](const char* a, const char* b) {
        return CompareVersionSegments(VersionSegments(QLatin1String(a)),
                                      VersionSegments(QLatin1String(b)));
    };
    EXPECT_GT(compare("1.10.0", "1.9.9"), 0);
    // When the shared segments are equal, the longer version is the greater one. So 1.0 is below
    // 1.0.0, not equal to it.
    EXPECT_GT(compare("1.0.0.1", "1.0.0"), 0);
    EXPECT_LT(compare("1.0", "1.0.0"), 0);
    EXPECT_EQ(compare("1.00.0", "1.0.0"), 0);
    // This segment is too large for a 64-bit integer. Segments are kept as text, so it must still
    // compare as greater than 9.
    EXPECT_GT(compare("1.99999999999999999999999.0", "1.9.0"), 0);
    // A running version without numbers cannot be compared.
    EXPECT_EQ(EvaluateReleaseManifest(QJsonDocument(BaseManifest()).toJson(), QStringLiteral("dev"),
                                      QStringLiteral("localhost"))
                  .outcome,
              ManifestOutcome::BadVersion);
}

TEST(UpdateUrlTrustTest, TrustsTheDomainAndItsSubdomainsOverHttps) {
    // Only the scheme and the host decide. Port, user name, path and query play no part, and the
    // domain must end the host, not merely occur in the address.
    const std::pair<const char*, bool> cases[] = {
        {"https://velk.cloud/x", true},
        {"https://a.b.VELK.cloud:8443/x?y#z", true},
        {"HTTPS://velk.cloud", true},
        {"https://user:pw@velk.cloud/x", true},
        {"http://velk.cloud/x", false},
        {"https://evilvelk.cloud/x", false},
        {"https://velk.cloud.example.org/x", false},
        {"https://example.org/velk.cloud", false},
        {"ftp://velk.cloud/x", false},
        {"https://", false},
    };
    for (const auto& [url, trusted] : cases) {
        EXPECT_EQ(IsTrustedUpdateUrl(QUrl(QLatin1String(url)), QStringLiteral("velk.cloud")),
                  trusted)
            << url;
    }
    // An empty domain must trust nothing. Every host name ends with the empty text, so a plain
    // suffix test would accept them all.
    EXPECT_FALSE(IsTrustedUpdateUrl(QUrl(QStringLiteral("https://velk.cloud")), QString()));
}

}  // namespace
}  // namespace velk
