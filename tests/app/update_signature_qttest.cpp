/*
 * Checks the verdicts on signed installer files, the texts for those verdicts, and the signing
 * values built into the program. The installers come from a shared test PKI with a vendor root and
 * a second, unrelated root, and each file is written to a temporary folder before it is verified.
 * A verdict depends on three inputs: the file, the pinned root thumbprint and the set of trusted
 * roots, and the tests vary them separately.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "UpdateServiceFixture.h"
#include "app/BuildValues.h"
#include "app/update/InstallerSignature.h"
#include "storage/FileDigest.h"

namespace velk {
namespace {

using test::SharedPki;
using test::UpdateTestPki;

const std::string kPayload = "#!/bin/sh\nexit 0\n";

struct SignatureCase {
    const char* name;
    std::string file;
    InstallerSignatureStatus expected;
};

// The files end in a trailer: the signature, its length in four bytes with the highest first, then
// an eight-character marker. The cases damage one part at a time. A missing marker means not
// signed, a trailer that cannot be read means unverifiable, and a readable signature that fails
// its check means invalid.
std::vector<SignatureCase> SignatureCases() {
    const UpdateTestPki& pki = SharedPki();
    const std::string good = pki.SignedInstaller(kPayload, "leaf", "intermediate");
    std::string tampered = good;
    // Turns the "b" of "/bin" into "X". The size and the trailer stay intact, so only the
    // signature over the payload can reveal it.
    tampered[3] = 'X';
    std::string garbled = good;
    // The first byte after the payload is the first byte of the signature. DER starts a sequence
    // with 0x30, which becomes 0x65 here and no longer parses as one.
    garbled[kPayload.size()] ^= 0x55;
    std::string overlong = UpdateTestPki::WithTrailer(kPayload, "abc");
    // The length field starts 12 bytes before the end: four of its own and eight of the marker.
    // Its bytes go from 0, 0, 0, 3 to 1, 0, 0, 3, which is 16777219.
    overlong[overlong.size() - 12] = 1;  // claims 16 MiB of signature
    return {
        {"vendor chain", good, InstallerSignatureStatus::Trusted},
        {"no trailer", kPayload, InstallerSignatureStatus::NotSigned},
        {"empty file", "", InstallerSignatureStatus::NotSigned},
        {"marker in the wrong case", kPayload + std::string(4, '\0') + "velksig1",
         InstallerSignatureStatus::NotSigned},
        {"zero length", UpdateTestPki::WithTrailer(kPayload, ""),
         InstallerSignatureStatus::Unverifiable},
        {"length beyond the file", overlong, InstallerSignatureStatus::Unverifiable},
        {"not DER", UpdateTestPki::WithTrailer(kPayload, "not a signature"),
         InstallerSignatureStatus::Unverifiable},
        {"garbled DER", garbled, InstallerSignatureStatus::Unverifiable},
        {"payload changed", tampered, InstallerSignatureStatus::InvalidSignature},
        // Without the intermediate the chain cannot reach a trusted root.
        {"chain incomplete", pki.SignedInstaller(kPayload, "leaf", ""),
         InstallerSignatureStatus::InvalidSignature},
        // A TLS server certificate under the vendor root is no code-signing certificate.
        {"not for code signing", pki.SignedInstaller(kPayload, "server", ""),
         InstallerSignatureStatus::InvalidSignature},
        {"other root", pki.SignedInstaller(kPayload, "other-leaf", ""),
         InstallerSignatureStatus::OtherSigner},
    };
}

class InstallerSignatureTest : public ::testing::Test {
protected:
    // Overwrites the same file on each call, so one test can run many cases in its folder.
    InstallerSignatureStatus Verify(const std::string& file, const QString& pin,
                                    const QByteArray& roots) {
        test::WriteFileText(dir_ / "installer", file);
        return VerifyInstallerSignature(Path(), pin, roots);
    }
    QString Path() const { return QString::fromStdString((dir_ / "installer").string()); }
    static QString Pin() { return QString::fromStdString(SharedPki().Fingerprint("root")); }
    // Joins two PEM certificates into one bundle. With both roots trusted, a signature under the
    // other root verifies and fails only on the pin, which is what sets OtherSigner apart from
    // InvalidSignature.
    static QByteArray BothRoots() {
        return QByteArray::fromStdString(SharedPki().CertText("root") +
                                         SharedPki().CertText("other-root"));
    }
    // Each test gets a new fixture and so an empty folder; the test for a missing file depends on
    // that.
    test::TempDir dir_;
};

TEST_F(InstallerSignatureTest, GivesEachVerdict) {
    for (const SignatureCase& c : SignatureCases()) {
        EXPECT_EQ(Verify(c.file, Pin(), BothRoots()), c.expected) << c.name;
    }
}

TEST_F(InstallerSignatureTest, NeedsTheRootInTheTrustStore) {
    const std::string installer = SharedPki().SignedInstaller(kPayload, "other-leaf", "");
    const QByteArray vendorOnly = QByteArray::fromStdString(SharedPki().CertText("root"));
    // With its root absent the chain does not verify, so the verdict is InvalidSignature and the
    // pin never matters. An empty set of roots likewise verifies nothing.
    EXPECT_EQ(Verify(installer, Pin(), vendorOnly), InstallerSignatureStatus::InvalidSignature);
    EXPECT_EQ(Verify(installer, Pin(), QByteArray()), InstallerSignatureStatus::InvalidSignature);
}

TEST_F(InstallerSignatureTest, EmptyPinAcceptsAnyVerifiedRoot) {
    const std::string installer = SharedPki().SignedInstaller(kPayload, "other-leaf", "");
    // The same file gives OtherSigner when a pin is set. Without one the root is not compared, but
    // the signature must still verify against the given roots.
    EXPECT_EQ(Verify(installer, QString(), BothRoots()), InstallerSignatureStatus::Trusted);
}

TEST_F(InstallerSignatureTest, MissingFileCannotBeChecked) {
    // Calls the function directly, because Verify would create the file.
    EXPECT_EQ(VerifyInstallerSignature(Path(), Pin(), BothRoots()),
              InstallerSignatureStatus::Unverifiable);
}

TEST(SignatureVerdictTextTest, HasOneTextPerVerdict) {
    // The failure texts also appear in full in the messages for rejected downloads, so a change of
    // wording breaks those tests too.
    EXPECT_STREQ(SignatureVerdictText(InstallerSignatureStatus::Trusted), "signed by Velk");
    EXPECT_STREQ(SignatureVerdictText(InstallerSignatureStatus::NotSigned), "not signed");
    EXPECT_STREQ(SignatureVerdictText(InstallerSignatureStatus::InvalidSignature),
                 "signature did not verify");
    EXPECT_STREQ(SignatureVerdictText(InstallerSignatureStatus::OtherSigner),
                 "signed by a different authority");
    EXPECT_STREQ(SignatureVerdictText(InstallerSignatureStatus::Unverifiable),
                 "signature could not be checked");
    // A value outside the enumeration falls back to a fixed text.
    EXPECT_STREQ(SignatureVerdictText(static_cast<InstallerSignatureStatus>(9)), "unknown");
}

TEST(NormalizeThumbprintTest, KeepsHexDigitsLowerCased) {
    EXPECT_EQ(NormalizeThumbprint(QStringLiteral("41:6B:45 be-ED")), QStringLiteral("416b45beed"));
    // Without any hex digit the result is empty.
    EXPECT_EQ(NormalizeThumbprint(QStringLiteral("xyz")), QString());
}

// The compiled-in vendor root and the pinned thumbprint must describe the same certificate.
TEST(UpdateBuildValuesTest, PinIsTheThumbprintOfTheShippedRoot) {
    const QByteArray pem = VendorRootCertificatePem();
    // The BIO reads from the array's own memory without copying it, so pem has to live until the
    // certificate has been parsed.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(cert, nullptr);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // SHA-1 gives 20 bytes, hence the 40 hex characters expected of the pin below.
    ASSERT_EQ(X509_digest(cert, EVP_sha1(), digest, &length), 1);
    X509_free(cert);
    EXPECT_EQ(QString::fromStdString(ToLowerHex(digest, length)),
              NormalizeThumbprint(PinnedRootThumbprint()));
    // Measured on the raw value, so the pin must be stored without separators even though the
    // comparison above would ignore them.
    EXPECT_EQ(PinnedRootThumbprint().size(), 40);

    const UpdateServiceConfig config = UpdateServiceConfigFromBuild();
    EXPECT_EQ(config.trustedDomain, VendorServiceDomain());
    EXPECT_TRUE(VendorServiceRoot().startsWith(QStringLiteral("https://")));
    EXPECT_EQ(config.checkDeadlineMs, 10000);
    // 512 MiB, the same number as the largest size a manifest may declare.
    EXPECT_EQ(config.maxInstallerBytes, 536870912);
    EXPECT_TRUE(config.tlsCaCertificates.isEmpty());
}

}  // namespace
}  // namespace velk
