// The update service's release manifest. Input: the running version, a line feed, then the
// manifest body. An offer must satisfy every rule the manifest is checked against and be newer
// than the running version; the running and the offered version must compare as numbers do.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzExpect.h"
#include "FuzzInputParts.h"
#include "app/update/ReleaseManifest.h"
#include "app/update/UpdateUrlTrust.h"

namespace {

using velk::fuzz::FuzzExpect;

// The evaluation and the later URL check both take this value, so they judge an offer by the same
// domain.
const QString kTrustedDomain = QStringLiteral("velk.cloud");

// Segments compared as numbers, where every one fits into 64 bits; 2 when one does not.
int NumericOrder(const QStringList& a, const QStringList& b) {
    // Eighteen digits reach at most 10^18 - 1, well below the unsigned 64-bit limit of about 1.8 *
    // 10^19. On a number too large toULongLong returns 0, which would give a false order.
    const auto fits = [](const QString& segment) { return segment.size() <= 18; };
    if (!std::all_of(a.begin(), a.end(), fits) || !std::all_of(b.begin(), b.end(), fits)) return 2;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        const qulonglong x = a[i].toULongLong();
        const qulonglong y = b[i].toULongLong();
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal leading segments the shorter list comes first: 1.2 against 1.2.0 gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void ExpectOrdered(const QStringList& a, const QStringList& b) {
    for (const QString& segment : a + b) {
        // "0" passes and "07" fails. The empty test must come first, because front() needs at
        // least one character.
        FuzzExpect(
            !segment.isEmpty() && (segment.size() == 1 || segment.front() != QLatin1Char('0')),
            "a version segment is digits without leading zeros");
    }
    const int ab = velk::CompareVersionSegments(a, b);
    // The checks below negate this result and compare it for equality, so its exact value matters,
    // not just its sign.
    FuzzExpect(ab >= -1 && ab <= 1, "a comparison is -1, 0 or 1");
    FuzzExpect(velk::CompareVersionSegments(b, a) == -ab, "the version order is antisymmetric");
    FuzzExpect(velk::CompareVersionSegments(a, a) == 0, "a version equals itself");
    const int numeric = NumericOrder(a, b);
    // 2 lies outside the range of results and skips the check. For 1.10.0 against 1.9.0 the
    // numeric order is 1, where comparing the segments as text would give -1.
    FuzzExpect(numeric == 2 || numeric == ab, "versions compare as their numbers do");
}

void ExpectSoundOffer(const velk::ReleaseOffer& offer, const QString& currentVersion) {
    // Static, so the patterns are built once and not for every input. Anchoring makes the whole
    // string match: "1.2.3-beta" fails.
    static const QRegularExpression version(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    static const QRegularExpression sha256(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-f0-9]{64}")));
    FuzzExpect(version.match(offer.version).hasMatch(), "an offered version is three numbers");
    FuzzExpect(velk::CompareVersionSegments(velk::VersionSegments(offer.version),
                                            velk::VersionSegments(currentVersion)) > 0,
               "an offer is newer than the running version");
    FuzzExpect(velk::IsTrustedUpdateUrl(offer.url, kTrustedDomain),
               "an offered installer comes from the trusted domain over https");
    FuzzExpect(sha256.match(offer.sha256).hasMatch(), "an offer carries a SHA-256 in hex");
    FuzzExpect(offer.sizeBytes >= 1 && offer.sizeBytes <= velk::kMaxOfferedInstallerBytes,
               "an offered size is within bounds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [running, body] = velk::fuzz::SplitFirstLine(velk::fuzz::AsText(data, size));
    // Neither view ends in a null character, so the length goes along. Invalid UTF-8 turns into
    // replacement characters instead of stopping the run.
    const QString currentVersion =
        QString::fromUtf8(running.data(), static_cast<qsizetype>(running.size()));
    const QByteArray manifest(body.data(), static_cast<qsizetype>(body.size()));

    const auto evaluation = velk::EvaluateReleaseManifest(manifest, currentVersion, kTrustedDomain);
    if (evaluation.outcome == velk::ManifestOutcome::Offer) {
        ExpectSoundOffer(evaluation.offer, currentVersion);
    }
    // Read straight from the body, whatever the outcome was, so rejected manifests exercise the
    // version order too. Malformed JSON or a version that is not a string yields an empty string
    // here.
    const QString offered =
        QJsonDocument::fromJson(manifest).object().value(QLatin1String("version")).toString();
    ExpectOrdered(velk::VersionSegments(currentVersion), velk::VersionSegments(offered));
    return 0;
}
