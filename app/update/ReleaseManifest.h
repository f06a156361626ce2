#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace velk {

inline constexpr qint64 kMaxManifestBytes = 65536;
inline constexpr quint64 kMaxOfferedInstallerBytes = 536870912;

enum class ManifestOutcome {
    Invalid,           // not JSON, or not a JSON object
    FailedValidation,  // a field broke its rule
    BadVersion,        // a version text without numeric segments
    NotNewer,
    Offer,
};

struct ReleaseOffer {
    QString version;
    QUrl url;
    QString sha256;
    quint64 sizeBytes = 0;
};

struct ManifestEvaluation {
    ManifestOutcome outcome = ManifestOutcome::Invalid;
    ReleaseOffer offer;  // filled only for ManifestOutcome::Offer
};

// Applies the release manifest's rules to a reply body and compares its version with the running
// one; the "url" must be trusted under trustedDomain.
ManifestEvaluation EvaluateReleaseManifest(const QByteArray& body, const QString& currentVersion,
                                           const QString& trustedDomain);

// The dot-separated decimal segments at the start of a version text, leading zeros dropped;
// empty when the text starts with no digit.
QStringList VersionSegments(const QString& version);

// Negative, zero or positive as a is older than, equal to or newer than b; a version that is a
// leading part of the other is the older one.
int CompareVersionSegments(const QStringList& a, const QStringList& b);

}  // namespace velk
