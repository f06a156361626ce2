#pragma once

#include <QByteArray>
#include <QString>

namespace velk {

enum class InstallerSignatureStatus {
    Trusted = 0,
    NotSigned = 1,
    InvalidSignature = 2,
    OtherSigner = 3,
    Unverifiable = 4,
};

// An installer carries its signature appended to the payload: payload, DER CMS SignedData
// (detached, over the payload), the SignedData length as 4 bytes big-endian, then this marker.
inline constexpr char kInstallerSignatureMarker[] = "VELKSIG1";

// Verifies the appended signature for code signing against the system trust store plus
// trustedRootsPem, then compares the SHA-1 of the verified chain's last certificate with the
// expected thumbprint (any letter case or separators). An empty thumbprint accepts any root.
InstallerSignatureStatus VerifyInstallerSignature(const QString& path,
                                                  const QString& expectedThumbprint,
                                                  const QByteArray& trustedRootsPem);

// The hexadecimal digits of text, lower-cased, in order.
QString NormalizeThumbprint(const QString& text);

const char* SignatureVerdictText(InstallerSignatureStatus status);

}  // namespace velk
