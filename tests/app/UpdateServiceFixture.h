#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSslCertificate>
#include <QTest>
#include <memory>
#include <vector>

#include "LoopbackHttpsServer.h"
#include "UpdateTestPki.h"
#include "app/update/DesktopUpdateService.h"
#include "testsupport/QueuedWork.h"
#include "testsupport/TempDir.h"

namespace velk::test {

// One PKI for the whole run: key generation is the slow part.
inline const UpdateTestPki& SharedPki() {
    static const UpdateTestPki pki;
    return pki;
}

// Every signal of one service, in order, as "Name" or "Name: argument".
class SignalLog {
public:
    explicit SignalLog(DesktopUpdateService& service) {
        QObject::connect(&service, &DesktopUpdateService::UpdateAvailable, &context_,
                         [this](const QString& v) { Add("UpdateAvailable: " + v); });
        QObject::connect(&service, &DesktopUpdateService::NoUpdateAvailable, &context_,
                         [this] { Add("NoUpdateAvailable"); });
        QObject::connect(&service, &DesktopUpdateService::CheckFailed, &context_,
                         [this](const QString& r) { Add("CheckFailed: " + r); });
        QObject::connect(&service, &DesktopUpdateService::UpdateReady, &context_,
                         [this](const QString& v) { Add("UpdateReady: " + v); });
        QObject::connect(&service, &DesktopUpdateService::UpdateFailed, &context_,
                         [this](const QString& r) { Add("UpdateFailed: " + r); });
        QObject::connect(&service, &DesktopUpdateService::DownloadProgress, &context_,
                         [this](qlonglong received, qlonglong) { lastReceived = received; });
    }

    // Waits for the next outcome signal; a generous bound, only to keep a broken run finite.
    bool WaitForEvent() {
        const std::size_t before = seen_;
        if (!QTest::qWaitFor([&] { return events.size() > before; }, 30000)) return false;
        seen_ = before + 1;
        return true;
    }

    // The one outcome of an operation; lets the event loop handle what the outcome left queued
    // (an abort's finished signal, a reply's deletion), so that a second, unwanted signal would
    // show up.
    std::string Single() {
        if (!WaitForEvent()) return "(no signal)";
        if (!RunQueuedWork()) return "(queued work never ran)";
        return events.size() == seen_ ? events.back() : "(extra signal) " + events.back();
    }

    std::vector<std::string> events;
    qlonglong lastReceived = -1;

private:
    void Add(const QString& event) { events.push_back(event.toStdString()); }
    // Ends the connections with the log, which may die before the service.
    QObject context_;
    std::size_t seen_ = 0;
};

class UpdateServiceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setOrganizationName(QStringLiteral("Velk"));
        QCoreApplication::setApplicationName(QStringLiteral("VelkUpdateTest"));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home_ / "config").string()));
    }

    // Trusts localhost, the test root for TLS and signatures, with short time-outs.
    UpdateServiceConfig Config() const {
        const UpdateTestPki& pki = SharedPki();
        UpdateServiceConfig config;
        config.trustedDomain = QStringLiteral("localhost");
        config.rootThumbprint = QString::fromStdString(pki.Fingerprint("root"));
        config.signingRootsPem =
            QByteArray::fromStdString(pki.CertText("root") + pki.CertText("other-root"));
        config.tlsCaCertificates =
            QSslCertificate::fromPath(QString::fromStdString(pki.Cert("root").string()));
        config.checkDeadlineMs = 1500;
        config.downloadInactivityTimeoutMs = 1000;
        return config;
    }

    std::unique_ptr<LoopbackHttpsServer> MakeServer() const {
        const UpdateTestPki& pki = SharedPki();
        return std::make_unique<LoopbackHttpsServer>(pki.Cert("server"), pki.Key("server"));
    }

    std::filesystem::path UpdatesDir() const {
        return DesktopUpdateService::UpdatesDirectory().toStdString();
    }

    TempDir home_;
};

}  // namespace velk::test
